#include "core/lowered_text.h"

#include "core/text_words.h"
#include "core/unicode.h"

#include <unicode/uchar.h>

#include <functional>

namespace orlisk {
namespace {

using unicode::decode_at;

bool case_ignorable(char32_t c) { return u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE); }
bool cased(char32_t c) { return u_hasBinaryProperty(c, UCHAR_CASED); }

// Final_Sigma: a cased letter before (case-ignorables skipped) and none
// after. Case-ignorable wins over cased, as in ICU's own context test.
bool is_final_sigma(std::string_view s, std::size_t at, std::size_t len) {
  bool before = false;
  for (std::size_t i = at; i > 0;) {
    unicode::Decoded prev = *decode_before(s, i);
    char32_t c = prev.cp;
    i -= prev.len;
    if (case_ignorable(c)) continue;
    before = cased(c);
    break;
  }
  if (!before) return false;
  for (std::size_t i = at + len; i < s.size();) {
    auto d = decode_at(s, i);
    i += d.len;
    if (case_ignorable(d.cp)) continue;
    return !cased(d.cp);
  }
  return true;
}

// Writes cp as UTF-8 into buf (room for 4 bytes); returns the length.
std::size_t put_utf8(char* buf, char32_t cp) {
  if (cp < 0x80) {
    buf[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (cp >> 18));
  buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Lower-cases one character that is not ASCII or basic Cyrillic.
std::size_t lower_other(std::string_view s, std::size_t i, unicode::Decoded d, char* buf) {
  if (d.cp == 0x130) {  // İ: the only unconditional special case, i + U+0307
    buf[0] = 'i';
    return 1 + put_utf8(buf + 1, U'\u0307');
  }
  if (d.cp == 0x3A3) return put_utf8(buf, is_final_sigma(s, i, d.len) ? U'\u03C2' : U'\u03C3');
  return put_utf8(buf, static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.cp))));
}

// Calls on_char(original offset, lower-case bytes, their count) per character.
// ASCII and the two-byte basic Cyrillic letters, nearly all of dictated
// text, are mapped inline.
template <class OnChar>
void lower_each(std::string_view s, OnChar&& on_char) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  char buf[8];
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      buf[0] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      on_char(i, buf, 1);
      ++i;
      continue;
    }
    if ((b == 0xD0 || b == 0xD1) && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      if (cp >= 0x410 && cp <= 0x42F) {
        cp += 0x20;  // А..Я
      } else if (cp >= 0x400 && cp <= 0x40F) {
        cp += 0x50;  // Ѐ..Џ
      }
      // U+0400..U+047F: every result is two bytes again.
      if (cp <= 0x45F) {
        buf[0] = static_cast<char>(0xC0 | (cp >> 6));
        buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
        on_char(i, buf, 2);
        i += 2;
        continue;
      }
    }
    unicode::Decoded d = decode_at(s, i);
    on_char(i, buf, lower_other(s, i, d, buf));
    i += d.len;
  }
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> LoweredText::original_span(
    std::size_t begin, std::size_t end) const {
  if (begin > end || end >= origin.size()) return std::nullopt;
  if (origin[begin] == kNoOrigin || origin[end] == kNoOrigin) return std::nullopt;
  return std::pair{origin[begin], origin[end]};
}

std::vector<std::pair<std::size_t, std::size_t>> LoweredText::find_all(
    std::string_view needle) const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (needle.empty()) return out;
  // Cyrillic shares its lead bytes, so a first-byte scan stops at every
  // other byte; Horspool skips by the needle's length instead.
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  auto from = text.begin();
  while (true) {
    auto [hit, hit_end] = searcher(from, text.end());
    if (hit == text.end()) break;
    const auto at = static_cast<std::size_t>(hit - text.begin());
    if (auto span = original_span(at, at + needle.size())) out.push_back(*span);
    from = hit + 1;
  }
  return out;
}

LoweredText lower_with_offsets(std::string_view s) {
  // A lower-case form is at most three times as long as what it came from:
  // a stray byte reads as U+FFFD (1 -> 3 bytes); İ grows 2 -> 3.
  LoweredText out;
  out.text.resize(3 * s.size());
  out.origin.resize(3 * s.size() + 1);
  char* text = out.text.data();
  std::size_t* origin = out.origin.data();
  std::size_t n = 0;
  lower_each(s, [&](std::size_t at, const char* bytes, std::size_t len) {
    origin[n] = at;
    text[n] = bytes[0];
    for (std::size_t k = 1; k < len; ++k) {
      origin[n + k] = kNoOrigin;
      text[n + k] = bytes[k];
    }
    n += len;
  });
  origin[n] = s.size();
  out.text.resize(n);
  out.origin.resize(n + 1);
  return out;
}

std::string lower_text(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  lower_each(s, [&](std::size_t, const char* bytes, std::size_t len) { out.append(bytes, len); });
  return out;
}

}  // namespace orlisk
