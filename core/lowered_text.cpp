#include "core/lowered_text.h"

#include "core/text_words.h"
#include "core/unicode.h"

#include <unicode/uchar.h>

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

template <class OnChar>
void lower_each(std::string_view s, OnChar&& on_char) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      char lower = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
      on_char(i, 1, std::string_view(&lower, 1));
      ++i;
      continue;
    }
    auto d = decode_at(s, i);
    char32_t lower[2] = {0, 0};
    if (d.cp == 0x130) {
      lower[0] = U'i', lower[1] = U'\u0307';  // the only unconditional special case
    } else if (d.cp == 0x3A3) {
      lower[0] = is_final_sigma(s, i, d.len) ? U'\u03C2' : U'\u03C3';
    } else {
      lower[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.cp)));
    }
    char buf[8];
    std::size_t n = put_utf8(buf, lower[0]);
    if (lower[1] != 0) n += put_utf8(buf + n, lower[1]);
    on_char(i, d.len, std::string_view(buf, n));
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

LoweredText lower_with_offsets(std::string_view s) {
  LoweredText out;
  out.text.reserve(s.size());
  out.origin.reserve(s.size() + 1);
  lower_each(s, [&](std::size_t at, std::size_t, std::string_view lower) {
    out.origin.push_back(at);
    out.origin.insert(out.origin.end(), lower.size() - 1, kNoOrigin);
    out.text.append(lower);
  });
  out.origin.push_back(s.size());
  return out;
}

std::string lower_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  lower_each(s, [&](std::size_t, std::size_t, std::string_view lower) { out.append(lower); });
  return out;
}

}  // namespace orlisk
