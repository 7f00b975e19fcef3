/*
 * Converts between UTF-8, UTF-32 and UTF-16 and answers questions about character properties, case
 * and white space through ICU. The scans that read whole characters forward advance by the length
 * decode_at returns, which is at least 1, so malformed input cannot stall them. Case mapping
 * handles pure ASCII byte by byte and sends other text through UTF-16 and back. Lengths passed to
 * ICU are int32_t, so a text's size has to fit that type. The trimming and splitting functions
 * return views into their argument, which has to outlive them.
 */
#include "core/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>

namespace orlisk::unicode {

Decoded decode_at(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(p, pos, len, c);
  // U8_NEXT may move pos past several bytes of a truncated sequence. The fixed length 1 gives each
  // of them its own U+FFFD: E2 82 41 decodes as U+FFFD, U+FFFD, "A".
  if (c < 0) return {U'\uFFFD', 1};  // U8_NEXT skips one byte on a bad lead
  return {static_cast<char32_t>(c), static_cast<std::size_t>(pos) - i};
}

// cp has to be a Unicode scalar value, since the branches choose the length by range alone.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The top 4 bits go in the lead byte and 6 in each of the other two: U+2014 becomes E2 80 94.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // Enough for any input, as each decoded character takes at least one byte.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode_at(s, i);
    out.push_back(d.cp);
    i += d.len;
  }
  return out;
}

std::string from_u32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
    // Only a negative result means malformed input; a properly encoded U+FFFD in the text passes.
    if (c < 0) return false;
  }
  return true;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  // Each invalid byte counts as one.
  for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).len) ++n;
  return n;
}

bool is_char_boundary(std::string_view s, std::size_t i) {
  // Keeps s[i] in range: 0 and the end are boundaries, even in an empty text, and anything past
  // the end is not.
  if (i == 0 || i >= s.size()) return i <= s.size();
  return (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80;
}

std::size_t floor_char_boundary(std::string_view s, std::size_t max_bytes) {
  if (max_bytes >= s.size()) return s.size();
  // Moves down to the nearest boundary, at worst 0. For "да" (D0 B4 D0 B0) and a limit of 3, byte
  // 3 is a continuation byte, so the result is 2.
  std::size_t i = max_bytes;
  while (i > 0 && !is_char_boundary(s, i)) --i;
  return i;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool is_uppercase(char32_t c) { return u_hasBinaryProperty(c, UCHAR_UPPERCASE); }
bool is_lowercase(char32_t c) { return u_hasBinaryProperty(c, UCHAR_LOWERCASE); }

bool is_numeric(char32_t c) {
  int8_t t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_word_char(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_combining_mark(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

namespace {

// ICU works in UTF-16; convert, map, convert back. Invalid input bytes
// become U+FFFD on the way in.
std::u16string to_u16(std::string_view s) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes: one unit for one to three bytes, two for
  // four.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode_at(s, i);
    i += d.len;
    if (d.cp < 0x10000) {
      out.push_back(static_cast<char16_t>(d.cp));
    } else {
      // Characters past U+FFFF need a surrogate pair: U+1F3B5 becomes D83C DFB5.
      out.push_back(static_cast<char16_t>(U16_LEAD(d.cp)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(d.cp)));
    }
  }
  return out;
}

std::string from_u16(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    UChar32 c;
    // Advances i by two units for a surrogate pair and by one otherwise.
    U16_NEXT(s.data(), i, s.size(), c);
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view s, CaseFn fn) {
  std::u16string in = to_u16(s);
  // Mapping can lengthen the text, so 16 spare units let most short texts fit at the first
  // attempt.
  std::u16string out(in.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                   reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                   "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU returns the length it needs, and the second attempt uses exactly that.
      // Upper-casing twenty "ß" starts with 36 units, needs 40 and succeeds the second time.
      out.assign(static_cast<std::size_t>(n), u'\0');
      continue;
    }
    // A result that fills the buffer exactly gives only a missing-terminator warning, which is not
    // a failure. On a real failure the text comes back with its case unchanged.
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(n));
    return from_u16(out);
  }
  return std::string(s);
}

int32_t lower_fn(UChar* d, int32_t dc, const UChar* s, int32_t sl, const char* loc, UErrorCode* e) {
  return u_strToLower(d, dc, s, sl, loc, e);
}
int32_t upper_fn(UChar* d, int32_t dc, const UChar* s, int32_t sl, const char* loc, UErrorCode* e) {
  return u_strToUpper(d, dc, s, sl, loc, e);
}

std::string ascii_or(std::string_view s, bool lower) {
  std::string out(s);
  for (char& ch : out) {
    if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (!lower && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::string map_text(std::string_view s, bool lower) {
  bool ascii = true;
  for (char ch : s) {
    if (static_cast<uint8_t>(ch) >= 0x80) { ascii = false; break; }
  }
  // Gives the same result as the full mapping, because default case mapping keeps ASCII letters
  // within ASCII, and skips both conversions.
  if (ascii) return ascii_or(s, lower);
  return map_case(s, lower ? &lower_fn : &upper_fn);
}

}  // namespace

std::string to_lower(std::string_view s) { return map_text(s, true); }
std::string to_upper(std::string_view s) { return map_text(s, false); }
// The character is mapped without neighbours, so rules that depend on context do not apply:
// capital sigma gives "σ" here, while to_lower gives "ς" at the end of a Greek word.
std::string char_to_lower(char32_t c) { return to_lower(encode(c)); }
std::string char_to_upper(char32_t c) { return to_upper(encode(c)); }

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    Decoded d = decode_at(s, i);
    if (!is_white_space(d.cp)) break;
    i += d.len;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && !is_char_boundary(s, start)) --start;
    Decoded d = decode_at(s, start);
    // The character must reach exactly to end. With a space followed by a stray 80, start lands on
    // the space, whose length 1 falls short of end 2, so trimming stops and both bytes stay.
    if (start + d.len != end || !is_white_space(d.cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> out;
  // npos in start means that no word is open, which is how runs of white space yield no empty
  // pieces.
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    Decoded d = decode_at(s, i);
    if (is_white_space(d.cp)) {
      if (start != std::string_view::npos) {
        out.push_back(s.substr(start, i - start));
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += d.len;
  }
  // Closes a word that runs to the end of the text.
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

}  // namespace orlisk::unicode
