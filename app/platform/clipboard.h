// The desktop clipboard, through GTK on the UI thread: its text, and its
// whole contents (every target it offers: text, HTML, an image, a file list)
// so a paste can put back whatever the user had copied.
//
// Called from any thread: a call from another thread is posted to the UI
// thread and waited for (reading at most kClipboardReadTimeout, since the
// clipboard's owner is another program that may not answer); on the UI
// thread itself it runs directly.
//
// Reading the whole contents asks for the owner's list of targets, then for
// every target at once, each through a requestor window of its own, so a
// target the owner is slow to give (or never gives) costs only itself: the
// others are read meanwhile, and whatever arrived before the deadline is
// kept. The read says how many targets were missed. What this program puts on the clipboard
// may be stored by the desktop's clipboard manager, and
// store_clipboard_for_exit hands it over at quit, so it outlives the
// program.
//
//   auto kept = read_clipboard_contents();   // worker thread
//   write_clipboard_text("dictated text");
//   if (kept && kept->contents) write_clipboard_contents(*kept->contents);
//
// Thread rule: any thread; needs a running UI loop (ui_thread.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace orlisk {

inline constexpr std::chrono::milliseconds kClipboardReadTimeout{1000};
// The most clipboard data kept for putting back, over all targets.
inline constexpr std::size_t kClipboardKeepBytes = 32u << 20;

// What the clipboard offered, target by target.
struct ClipboardContents {
  struct Target {
    std::string name;  // "UTF8_STRING", "text/html", "image/png", ...
    std::string type;  // the data's type as its owner sent it
    int format = 8;    // bits per unit
    std::string data;
  };
  std::vector<Target> targets;
};

// The clipboard's text, for tests that check what a paste left there; none
// when it holds no text (empty, or an image). Fails with "no UI loop to
// reach the clipboard" or "clipboard did not answer" when the owner stays
// silent past the timeout.
Result<std::optional<std::string>> test_read_clipboard_text();

// Makes the text the clipboard's content (this program becomes its owner).
// Fails with "no UI loop to reach the clipboard".
Status write_clipboard_text(std::string_view text);

// One read of the whole contents.
struct ClipboardRead {
  // The targets read, in the owner's order; none when nothing was kept (an
  // empty clipboard, or no target answered).
  std::optional<ClipboardContents> contents;
  std::size_t offered = 0;     // content targets the owner listed
  std::size_t unanswered = 0;  // of those, not answered before the deadline
  std::size_t too_large = 0;   // left out: past kClipboardKeepBytes in total

  // Whether everything the owner offered was kept (a target the owner
  // refused to give counts as kept: there was nothing to keep).
  bool complete() const { return unanswered == 0 && too_large == 0; }
};

// Every target the clipboard offers with its data. Targets that give no
// data are left out; so are those whose data would pass kClipboardKeepBytes
// in total, and those not answered within kClipboardReadTimeout of the
// call (both counted). Fails as test_read_clipboard_text does when not even the
// list of targets came in time.
Result<ClipboardRead> read_clipboard_contents();

// Makes this program the clipboard's owner, offering exactly those targets
// and data. Fails with "no UI loop to reach the clipboard".
Status write_clipboard_contents(ClipboardContents contents);

// Hands what this program owns on the clipboard to the clipboard manager,
// if the desktop runs one, and waits until it has taken it. UI thread, at
// quit; does nothing when another program owns the clipboard.
void store_clipboard_for_exit();

}  // namespace orlisk
