// Lower-cased copies of a text that remember where each character came from.
//
// Full default lower-casing can change a text's byte length (İ becomes "i̇",
// three bytes for two), so a position found in a lower-cased copy is no
// position in the original. The text rules search lower-cased copies and
// then need the original span; LoweredText keeps, for each byte of the copy
// that starts the lower-case form of an original character, that
// character's offset, so a match maps back only when both of its ends fall
// on whole characters.
//
// The mapping is the same as unicode::to_lower (root locale, Final_Sigma
// included), computed per character without a round trip through UTF-16.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlisk {

inline constexpr std::size_t kNoOrigin = static_cast<std::size_t>(-1);

struct LoweredText {
  std::string text;  // equals unicode::to_lower(original)
  // text.size() + 1 entries: the original offset of the character whose
  // lower-case form starts at that byte, kNoOrigin inside such a form; the
  // last entry is the original's size.
  std::vector<std::size_t> origin;

  // The original span of the copy's bytes [begin, end), or nothing when
  // either end falls inside one character's lower-case form.
  std::optional<std::pair<std::size_t, std::size_t>> original_span(std::size_t begin,
                                                                   std::size_t end) const;

  // The original spans of every occurrence of `lowered_needle` in the copy
  // (overlapping ones included) that maps back to whole characters, in
  // order. Empty for an empty needle.
  std::vector<std::pair<std::size_t, std::size_t>> find_all(std::string_view lowered_needle) const;
};

// Lower-cases s and records the offsets. Never fails.
LoweredText lower_with_offsets(std::string_view s);
// The same lower-casing without the offsets.
std::string lower_text(std::string_view s);

}  // namespace orlisk
