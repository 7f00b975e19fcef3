#include "app/inject/inject_text.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/inject/key_sender.h"
#include "app/log/log.h"
#include "app/platform/clipboard.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTarget = "orlisk_lib::inject";
constexpr std::string_view kSetFailed = "failed to set clipboard for injection";
constexpr std::string_view kTypingFailed = "unicode typing fallback failed";
// Time for the clipboard change to settle before the keystroke, and for the
// application to fetch the text before the old text comes back.
constexpr auto kBeforePaste = 50ms;
constexpr auto kAfterPaste = 300ms;

bool is_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unicode::Decoded c = unicode::decode_at(text, i);
    if (!unicode::is_white_space(c.cp)) return false;
    i += c.len;
  }
  return true;
}

void restore(std::optional<ClipboardContents>& kept) {
  if (!kept) return;
  if (auto s = write_clipboard_contents(std::move(*kept)); !s) {
    log::warn(kTarget, "failed to restore clipboard", {log::display("error", s.error().outermost())});
  }
}

}  // namespace

Status inject_text(KeySender& sender, std::string_view text) {
  if (is_blank(text)) return {};

  // Every target the clipboard offers (text, HTML, an image, files), so
  // whatever the user had copied comes back after the paste. What could not
  // be kept is told once, so a changed clipboard afterwards is explained.
  std::optional<ClipboardContents> kept;
  if (auto r = read_clipboard_contents(); !r) {
    log::warn(kTarget, "previous clipboard not kept", {log::display("error", r.error().outermost())});
  } else {
    if (!r->complete()) {
      const std::size_t got = r->contents ? r->contents->targets.size() : 0;
      log::warn(kTarget, "previous clipboard not kept in full",
                {log::num("offered", r->offered), log::num("kept", got),
                 log::num("unanswered", r->unanswered), log::num("too_large", r->too_large)});
    }
    kept = std::move(r->contents);
  }

  if (auto s = write_clipboard_text(text); !s) {
    return fail(with_context(std::move(s).error(), std::string(kSetFailed)));
  }
  std::this_thread::sleep_for(kBeforePaste);

  if (auto pasted = sender.send_paste(); !pasted) {
    log::warn(kTarget, "paste failed; falling back to unicode typing",
              {log::display("error", pasted.error().outermost())});
    if (auto typed = sender.type_unicode(text); !typed) {
      restore(kept);
      return fail(with_context(std::move(typed).error(), std::string(kTypingFailed)));
    }
  }
  std::this_thread::sleep_for(kAfterPaste);
  restore(kept);
  return {};
}

}  // namespace orlisk
