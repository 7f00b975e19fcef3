// Lower-cased copies of a text that remember where each character came from.
//
// Full default lower-casing can change a text's byte length (İ becomes "i̇",
// three bytes for two), so a position found in a lower-cased copy is no
// position in the original. The text rules search lower-cased copies and
// then need the original span. LoweredText records every character whose
// lower-case form differs in length from it (rare: dictated text is almost
// all ASCII and Cyrillic, which keep their lengths); between two such
// characters copy and original run in step, so a position maps back by one
// binary search, and only when it falls on a whole character.
//
// The mapping is the same as unicode::to_lower (root locale, Final_Sigma
// included), computed per character without a round trip through UTF-16.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlisk {

struct LoweredText {
  // A character whose lower-case form has another length than itself.
  struct Shift {
    std::size_t lowered;          // where its form starts in the copy
    std::size_t original;         // where it starts in the original
    std::size_t lowered_len;      // bytes of its form
    std::size_t original_len;     // its own bytes
  };

  std::string text;            // equals unicode::to_lower(original)
  std::vector<Shift> shifts;   // in text order
  bool has_sigma = false;      // Σ, whose form depends on its neighbours

  // Whether copy and original run in step: same offsets everywhere, and no
  // character whose form an edit nearby could change. Then an edit of the
  // original that inserts only text that is its own lower case can be made
  // at the same offsets in the copy instead of lowering the result again.
  bool in_step() const { return shifts.empty() && !has_sigma; }

  // The original offset of the copy's byte position `pos`, or nothing when
  // it falls inside one character's lower-case form.
  std::optional<std::size_t> original_offset(std::size_t pos) const;
  // The original span of the copy's bytes [begin, end), or nothing when
  // either end falls inside one character's lower-case form.
  std::optional<std::pair<std::size_t, std::size_t>> original_span(std::size_t begin,
                                                                   std::size_t end) const;

  // The original spans of every occurrence of `lowered_needle` in the copy
  // (overlapping ones included) that maps back to whole characters, in
  // order. Empty for an empty needle.
  std::vector<std::pair<std::size_t, std::size_t>> find_all(std::string_view lowered_needle) const;
};

// One change to a text: [start, end) becomes `insert`.
struct TextEdit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string insert;
};
// s with the edits made; they are sorted by start and do not overlap.
std::string apply_edits(std::string_view s, const std::vector<TextEdit>& edits);

// Lower-cases s and records the offsets. Never fails.
LoweredText lower_with_offsets(std::string_view s);
// The same lower-casing without the offsets.
std::string lower_text(std::string_view s);
// The same into a caller's buffer, for short words compared in a loop;
// nothing when the buffer is smaller than three times s.
std::optional<std::string_view> lower_into(std::string_view s, std::span<char> buf);

}  // namespace orlisk
