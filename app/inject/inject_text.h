// Putting a finished dictation into the focused application the way a user
// would: the text goes to the clipboard, Ctrl+V is pressed, and the user's
// earlier clipboard contents are put back (every target it offered, text or
// not, up to kClipboardKeepBytes); when the paste keystroke cannot be sent,
// the text is typed instead. When the earlier contents could not be kept in
// full (an owner too slow to answer within the read budget, data past the
// size cap), one warning says so ("previous clipboard not kept in full",
// or "previous clipboard not kept" when not even its list of targets came)
// and what was kept is put back.
//
// Nothing is pressed while the user holds a modifier key on a real keyboard
// (the stopping press of a latched recording, a combination held on through
// a settings save): the injection first waits until every one is up, at
// most kModifierWaitLimit (modifier_wait.h); past it, nothing is pressed
// and the text is left on the clipboard for the user to paste by hand (the
// earlier contents are not put back over it).
//
//   X11KeySender sender;
//   if (auto s = inject_text(sender, "Привет"); !s) show s.error();
//
// Thread rule: runs on the dictation worker; blocking (a paste takes at
// least 380 ms). The clipboard is reached on the UI thread (clipboard.h).
#pragma once

#include <string_view>

#include "core/error.h"

namespace orlisk {

class KeySender;

enum InjectErrorKind : int {
  // The user held modifier keys (or the program quit) and the text is
  // nowhere but in the caller's hands.
  kInjectKeysHeld = 3101,
  // The user held modifier keys past the wait; the text is on the clipboard.
  kInjectLeftOnClipboard = 3102,
};

// Blank text (white space only) does nothing. Held back by the user's
// modifier keys, it fails with "modifier keys still held after <n> ms:
// <names>; the text is left on the clipboard" (kind
// kInjectLeftOnClipboard), or with "; the text could not be left on the
// clipboard: <why>" instead (kind kInjectKeysHeld), or without either when
// the program quit during the wait (kind kInjectKeysHeld; nothing was
// touched). Else it fails with "failed to set clipboard for injection"
// (over the clipboard's error; nothing was sent) or "unicode typing
// fallback failed" (over the typing error, after the paste failed; the
// earlier clipboard contents are back).
Status inject_text(KeySender& sender, std::string_view text);

}  // namespace orlisk
