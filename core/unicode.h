// Unicode text helpers on ICU, for UTF-8 std::string data.
//
// Case mapping is the full default mapping (root locale): lower- or
// upper-casing may change a text's byte length (İ lower-cases to two code
// points, ß upper-cases to SS), so an offset found in a cased copy never
// applies to the original. White space is the White_Space property; a word
// character is Alphabetic or of general category Nd, Nl or No.
//
// Invalid UTF-8 bytes decode as U+FFFD one byte at a time; functions that
// return text never produce invalid UTF-8 from valid input.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk::unicode {

struct Decoded {
  char32_t cp;     // the scalar value, or U+FFFD for an invalid byte
  std::size_t len; // bytes consumed (1..4)
};

// Decodes the character that starts at byte i (i < s.size()).
Decoded decode_at(std::string_view s, std::size_t i);
// Appends cp as UTF-8.
void append_utf8(std::string& out, char32_t cp);
std::string encode(char32_t cp);
// Whole text as scalar values, and back.
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);

bool is_valid_utf8(std::string_view s);
// Number of Unicode scalar values.
std::size_t count_scalars(std::string_view s);
// Whether byte i starts a character (or is the end).
bool is_char_boundary(std::string_view s, std::size_t i);
// The longest prefix of at most max_bytes bytes that ends on a character
// boundary, as a byte length.
std::size_t floor_char_boundary(std::string_view s, std::size_t max_bytes);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
// Alphabetic or numeric: what the text rules call a word character.
bool is_word_char(char32_t c);
// General category Mn, a mark that combines with the character before it
// (U+0307 of "i̇").
bool is_combining_mark(char32_t c);

// Full default case mapping of a whole text.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);
// Full default case mapping of one character (may give several).
std::string char_to_lower(char32_t c);
std::string char_to_upper(char32_t c);

// Removes Unicode white space at both ends / the start / the end.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// Splits at runs of Unicode white space, dropping empty pieces.
std::vector<std::string_view> split_whitespace(std::string_view s);
bool is_blank(std::string_view s);

// ASCII letter case alone, for protocol words (schemes, header names,
// "Bearer") that are matched without regard to case and never localised.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}
constexpr bool starts_with_ascii_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equals_ascii_nocase(s.substr(0, prefix.size()), prefix);
}

}  // namespace orlisk::unicode
