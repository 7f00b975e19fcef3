// KeySender: how the dictation engine puts keystrokes into the focused
// application. The engine holds one owned sender (X11KeySender on this
// desktop) and reaches synthetic input only through it, so its logic runs
// without a display behind it.
//
// Thread rule: a sender is used by one thread at a time (the dictation
// worker; only one dictation is processed at once).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace orlisk {

class KeySender {
 public:
  virtual ~KeySender() = default;
  // Presses Ctrl+V in the focused application. Fails with the platform's
  // reason; every key it pressed is released again, failure included.
  virtual Status send_paste() = 0;
  // Types the UTF-8 text as Unicode key events. Fails with the platform's
  // reason; the rest of the text is not typed and no key stays pressed.
  virtual Status type_unicode(std::string_view text) = 0;
  // The modifier keys (Control, Shift, Alt, Super and the like) the user
  // holds down on a real keyboard now, by name ("Control_L"); keys pressed
  // by this or another program's synthetic input do not count. Fails when
  // the keyboard cannot be asked.
  virtual Result<std::vector<std::string>> held_modifiers() = 0;
};

}  // namespace orlisk
