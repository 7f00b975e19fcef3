// The desktop clipboard's text, through GTK on the UI thread.
//
// Called from any thread: a call from another thread is posted to the UI
// thread and waited for (reading at most kClipboardReadTimeout, since the
// clipboard's owner is another program that may not answer); on the UI
// thread itself it runs directly. Only UTF-8 text is read or written.
//
//   auto kept = read_clipboard_text();       // worker thread
//   write_clipboard_text("dictated text");
//
// Thread rule: any thread; needs a running UI loop (ui_thread.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

inline constexpr std::chrono::milliseconds kClipboardReadTimeout{1000};

// The clipboard's text; none when it holds no text (empty, or an image).
// Fails with "no UI loop to reach the clipboard" or "clipboard did not
// answer" when the owner stays silent past the timeout.
Result<std::optional<std::string>> read_clipboard_text();

// Makes the text the clipboard's content (this program becomes its owner).
// Fails with "no UI loop to reach the clipboard".
Status write_clipboard_text(std::string_view text);

}  // namespace orlisk
