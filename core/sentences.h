// Where sentences end in dictated text.
//
// Recognisers punctuate on their own, so the text rules that work per
// sentence (capitals, deleting the last sentence, the artefact filter) need
// one answer to "does this mark end a sentence". A ".", "!", "?" or "…"
// ends one when white space or the end of the text follows it. A full stop
// after a common abbreviation ("т. д.", "др.", "etc.", "Mr.") or after an
// initial ("А.") does not, with one allowance: an abbreviation that often
// closes a sentence ("и т. д.", "в 2020 г.", "300 р.", "etc.", "fig.") ends
// one when the next word starts with a capital, as the recogniser writes a
// new sentence. "no." is an abbreviation only before a number ("see no. 42").
//
//   ends_sentence("и т. д. и", 9, 10)      == false
//   sentence_ends("Раз. Два! Три")         == {7, 15}   // just past "." and "!"
//
// Positions are byte offsets on character boundaries.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orlisk {

// ".", "!", "?" or U+2026 HORIZONTAL ELLIPSIS.
inline bool is_sentence_mark(char32_t c) {
  return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
}

// Closing quotes and brackets, which may stand between a sentence's mark
// and the white space after it: «Два.» ends where the quote does.
bool is_closing_mark(char32_t c);

// Whether the sentence mark starting at byte `mark` ends a sentence, given
// that the text goes on at `after` (just past the mark, or past closing
// marks after it): white space or the end must be there, and the
// abbreviation and initial rules above apply to a full stop.
bool ends_sentence(std::string_view text, std::size_t mark, std::size_t after);

// Where the sentence that goes on at byte `pos` starts: just past the last
// sentence end at or before `pos` (closing marks included; the white space
// after it not), or 0. Looks back no further than that end.
std::size_t sentence_start(std::string_view text, std::size_t pos);

// The positions just past every sentence end of `text` (closing marks after
// the mark included), ascending. Text after the last one is an unterminated
// last sentence.
std::vector<std::size_t> sentence_ends(std::string_view text);

}  // namespace orlisk
