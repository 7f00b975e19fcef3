// The desktop clipboard, through GTK on the UI thread: its text, and its
// whole contents (every target it offers: text, HTML, an image, a file list)
// so a paste can put back whatever the user had copied.
//
// Called from any thread: a call from another thread is posted to the UI
// thread and waited for (reading at most kClipboardReadTimeout, since the
// clipboard's owner is another program that may not answer); on the UI
// thread itself it runs directly. What this program puts on the clipboard
// may be stored by the desktop's clipboard manager, and
// store_clipboard_for_exit hands it over at quit, so it outlives the
// program.
//
//   auto kept = read_clipboard_contents();   // worker thread
//   write_clipboard_text("dictated text");
//   if (kept && *kept) write_clipboard_contents(**kept);
//
// Thread rule: any thread; needs a running UI loop (ui_thread.h).
#pragma once

#include <chrono>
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

// The clipboard's text; none when it holds no text (empty, or an image).
// Fails with "no UI loop to reach the clipboard" or "clipboard did not
// answer" when the owner stays silent past the timeout.
Result<std::optional<std::string>> read_clipboard_text();

// Makes the text the clipboard's content (this program becomes its owner).
// Fails with "no UI loop to reach the clipboard".
Status write_clipboard_text(std::string_view text);

// Every target the clipboard offers with its data, in the owner's order;
// targets whose data would pass kClipboardKeepBytes in total, or that give
// no data, are left out. None when the clipboard is empty. Fails as
// read_clipboard_text does.
Result<std::optional<ClipboardContents>> read_clipboard_contents();

// Makes this program the clipboard's owner, offering exactly those targets
// and data. Fails with "no UI loop to reach the clipboard".
Status write_clipboard_contents(ClipboardContents contents);

// Hands what this program owns on the clipboard to the clipboard manager,
// if the desktop runs one, and waits until it has taken it. UI thread, at
// quit; does nothing when another program owns the clipboard.
void store_clipboard_for_exit();

}  // namespace orlisk
