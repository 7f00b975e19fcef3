// Word-level helpers shared by the text rules (spoken commands, clean-up,
// artefact filter).
//
// A word is a maximal run of non-white-space characters; a word character
// is Alphabetic or numeric (unicode::is_word_char); a word's core is the
// word without the non-word characters at its two ends. Positions are byte
// offsets on character boundaries.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include "core/unicode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk {

// unicode::is_white_space and unicode::is_word_char with the ASCII and
// basic Cyrillic letters answered without a property lookup; dictated text
// is nearly all of those.
inline bool is_space_char(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  if (c >= 0x400 && c <= 0x45F) return false;
  return unicode::is_white_space(c);
}
inline bool is_word_character(char32_t c) {
  if (c < 0x80) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }
  if (c >= 0x400 && c <= 0x45F) return true;
  return unicode::is_word_char(c);
}

// unicode::decode_at with ASCII and two-byte characters decoded inline.
inline unicode::Decoded decode_fast(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  if (b >= 0xC2 && b < 0xE0 && i + 1 < s.size()) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    if ((c & 0xC0) == 0x80) return {(static_cast<char32_t>(b & 0x1F) << 6) | (c & 0x3F), 2};
  }
  return unicode::decode_at(s, i);
}

// The length of the white-space character at byte i, 0 when there is none.
// Safe at any byte: continuation bytes never start a white-space character,
// so a scan may step one byte at a time over everything else.
inline std::size_t space_len_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return b == ' ' || (b >= '\t' && b <= '\r') ? 1 : 0;
  // Every White_Space character past ASCII starts with one of these bytes.
  if (b != 0xC2 && (b < 0xE1 || b > 0xE3)) return 0;
  unicode::Decoded d = decode_fast(s, i);
  return unicode::is_white_space(d.cp) ? d.len : 0;
}

// The words of s (runs of non-white-space), in order.
std::vector<std::string_view> split_words(std::string_view s);

// The character that ends just before byte `pos`, with its length; nothing
// at the start. A byte that ends no well-formed character reads as U+FFFD
// of length 1.
std::optional<unicode::Decoded> decode_before(std::string_view s, std::size_t pos);
inline std::optional<char32_t> char_before(std::string_view s, std::size_t pos) {
  auto d = decode_before(s, pos);
  return d ? std::optional<char32_t>(d->cp) : std::nullopt;
}
// The character that starts at byte `pos`; nothing at the end.
std::optional<char32_t> char_at(std::string_view s, std::size_t pos);

// Whether the span [begin, end) stands alone: no word character touches it
// on either side (the ends of the text count as boundaries).
bool stands_alone(std::string_view s, std::size_t begin, std::size_t end);

// Whether the span [begin, end) stands as whole words: it stands alone, and
// no hyphen joins it to a word ("точка" is no word of "точка-в-точку",
// "в общем" none of "в общем-то").
bool stands_as_words(std::string_view s, std::size_t begin, std::size_t end);

// Whether the span [begin, end) is part of a longer token (a file name, a
// path, an address, a handle, an identifier, an option) rather than words
// of its own: one of / \ @ _ # ~ touches it ("github.com/plotly/dash",
// "@dash_dev", "C:\dash"), a hyphen or "$" opens it ("--dash", "-colon",
// "$dash"), or one of . : = ? - or an apostrophe stands between it and more
// of the token ("dash.txt", "host:8080", "dash's", "~/.dash"). A mark
// followed by white space or the end of the text is the sentence's own: "I
// have to dash." stands alone.
bool joined_into_token(std::string_view s, std::size_t begin, std::size_t end);

struct CoreSpan {
  std::size_t begin = 0;  // first word character
  std::size_t end = 0;    // after the last word character; begin == end when none
};
// Where the core of `word` lies inside it.
CoreSpan word_core_span(std::string_view word);
inline std::string_view word_core(std::string_view word) {
  CoreSpan c = word_core_span(word);
  return word.substr(c.begin, c.end - c.begin);
}

// Whether `word` is one of the words of a fixed list.
template <std::size_t N>
bool is_listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The words of s joined with single spaces: no white space at the ends and
// every run of it (line feeds included) turned into one space.
std::string join_words(std::string_view s);

}  // namespace orlisk
