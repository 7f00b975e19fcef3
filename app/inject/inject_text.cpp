#include "app/inject/inject_text.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/inject/injection_gate.h"
#include "app/inject/key_sender.h"
#include "app/inject/modifier_wait.h"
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

void restore(std::optional<ClipboardContents>& kept) {
  if (!kept) return;
  if (auto s = write_clipboard_contents(std::move(*kept)); !s) {
    log::warn(kTarget, "failed to restore clipboard", {log::display("error", s.error().outermost())});
  }
}

// Waits until the user has let go of every modifier; the keys still held
// when it stopped (at the limit, or at once when the program quits).
ModifierWait wait_for_user_modifiers(KeySender& sender) {
  std::optional<InjectionScope> scope = InjectionScope::enter();
  ModifierWait w = wait_for_modifiers_up(
      [&sender] { return sender.held_modifiers(); }, kModifierWaitLimit, kModifierWaitStep,
      [&scope](std::chrono::milliseconds d) { return scope && scope->pause(d); });
  if (w.unknown) {
    log::debug(kTarget, "cannot tell which modifier keys are held",
               {log::display("error", w.unknown->outermost())});
  }
  if (w.held.empty() && w.waited.count() > 0) {
    log::info(kTarget, "waited for the user's modifier keys to come up",
              {log::num("waited_ms", w.waited.count())});
  }
  return w;
}

// A text held back by the user's modifiers must still reach the user: it is
// left on the clipboard for a paste by hand, and the earlier contents are
// not put back over it. Not when the wait ended for a quit: the program is
// about to give the clipboard up, and the UI thread no longer answers.
Status hold_back(std::string_view text, const ModifierWait& w) {
  std::string why = "modifier keys still held after " + std::to_string(w.waited.count()) +
                    " ms: " + modifier_names(w.held);
  if (w.waited < kModifierWaitLimit) return fail(kInjectKeysHeld, std::move(why));
  if (auto s = write_clipboard_text(text); !s) {
    return fail(kInjectKeysHeld,
                why + "; the text could not be left on the clipboard: " + s.error().outermost());
  }
  return fail(kInjectLeftOnClipboard, why + "; the text is left on the clipboard");
}

}  // namespace

Status inject_text(KeySender& sender, std::string_view text) {
  if (unicode::is_blank(text)) return {};
  if (ModifierWait w = wait_for_user_modifiers(sender); !w.held.empty()) return hold_back(text, w);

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
