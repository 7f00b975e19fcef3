/*
 * Turns text into the keysym lists and key indexes needed to type it. plan_typing decodes the
 * UTF-8, asks keysym_for_char about each character with its successor, and appends to the last
 * batch until a new keysym no longer fits.
 */
#include "app/inject/typing_plan.h"

#include <algorithm>

#include "core/unicode.h"

namespace orlisk {
namespace {
constexpr std::uint32_t kReturn = 0xff0d;  // XK_Return
constexpr std::uint32_t kTab = 0xff09;     // XK_Tab
constexpr std::uint32_t kUnicodeBase = 0x01000000;
}  // namespace

std::uint32_t keysym_for_char(char32_t c, char32_t next) {
  if (c == U'\r') return next == U'\n' ? 0 : kReturn;
  if (c == U'\n') return kReturn;
  if (c == U'\t') return kTab;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return static_cast<std::uint32_t>(c);
  return kUnicodeBase + static_cast<std::uint32_t>(c);
}

std::vector<TypingBatch> plan_typing(std::string_view utf8, std::size_t spare_keys) {
  spare_keys = std::max<std::size_t>(spare_keys, 1);
  const std::u32string text = unicode::to_u32(utf8);
  std::vector<TypingBatch> batches;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t ks = keysym_for_char(text[i], i + 1 < text.size() ? text[i + 1] : 0);
    // Zero marks the carriage return of a "\r\n" pair; the line feed after it produces the one
    // Return.
    if (ks == 0) continue;
    if (batches.empty()) batches.emplace_back();
    auto* b = &batches.back();
    auto it = std::ranges::find(b->keysyms, ks);
    if (it == b->keysyms.end()) {
      // Only a keysym new to a full batch starts another. With two spare keys, "abca" gives {a, b}
      // with strokes 0, 1, then {c, a} with strokes 0, 1.
      if (b->keysyms.size() == spare_keys) {
        batches.emplace_back();
        b = &batches.back();
      }
      b->keysyms.push_back(ks);
      it = b->keysyms.end() - 1;
    }
    b->strokes.push_back(static_cast<std::size_t>(it - b->keysyms.begin()));
  }
  return batches;
}

}  // namespace orlisk
