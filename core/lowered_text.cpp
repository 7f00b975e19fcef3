#include "core/lowered_text.h"

#include "core/text_words.h"
#include "core/unicode.h"

#include <unicode/uchar.h>

#include <string.h>  // memmem

#include <algorithm>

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

// Calls on_char(original offset, original length, lower-case bytes, their
// count) per character.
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
      on_char(i, 1, buf, 1);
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
        on_char(i, 2, buf, 2);
        i += 2;
        continue;
      }
    }
    unicode::Decoded d = decode_at(s, i);
    on_char(i, d.len, buf, lower_other(s, i, d, buf));
    i += d.len;
  }
}

}  // namespace

std::optional<std::size_t> LoweredText::original_offset(std::size_t pos) const {
  if (pos > text.size()) return std::nullopt;
  // The last shifted character that starts at or before pos.
  auto after = std::upper_bound(shifts.begin(), shifts.end(), pos,
                                [](std::size_t p, const Shift& sh) { return p < sh.lowered; });
  std::size_t lowered_base = 0;
  std::size_t original_base = 0;
  if (after != shifts.begin()) {
    const Shift& sh = *(after - 1);
    if (pos == sh.lowered) return sh.original;
    if (pos < sh.lowered + sh.lowered_len) return std::nullopt;
    lowered_base = sh.lowered + sh.lowered_len;
    original_base = sh.original + sh.original_len;
  }
  // In step with the original from here on: whole characters on both sides
  // have the same lengths.
  if (!unicode::is_char_boundary(text, pos)) return std::nullopt;
  return original_base + (pos - lowered_base);
}

std::optional<std::pair<std::size_t, std::size_t>> LoweredText::original_span(
    std::size_t begin, std::size_t end) const {
  if (begin > end) return std::nullopt;
  auto b = original_offset(begin);
  auto e = original_offset(end);
  if (!b || !e) return std::nullopt;
  return std::pair{*b, *e};
}

std::vector<std::pair<std::size_t, std::size_t>> LoweredText::find_all(
    std::string_view needle) const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (needle.empty()) return out;
  const char* base = text.data();
  std::size_t from = 0;
  while (from + needle.size() <= text.size()) {
    const void* hit = memmem(base + from, text.size() - from, needle.data(), needle.size());
    if (!hit) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (auto span = original_span(at, at + needle.size())) out.push_back(*span);
    from = at + 1;
  }
  return out;
}

namespace {

// Writes the lower-case copy of s to dst (room for 3 * s.size() bytes),
// recording shifted characters when shifts is given; returns the length.
std::size_t lower_to(std::string_view s, char* dst, std::vector<LoweredText::Shift>* shifts,
                     bool* has_sigma) {
  std::size_t n = 0;
  lower_each(s, [&](std::size_t at, std::size_t len, const char* bytes, std::size_t lower_len) {
    if (shifts && lower_len != len) shifts->push_back({n, at, lower_len, len});
    if (has_sigma && len == 2 && s[at] == '\xCE' && s[at + 1] == '\xA3') *has_sigma = true;
    for (std::size_t k = 0; k < lower_len; ++k) dst[n + k] = bytes[k];
    n += lower_len;
  });
  return n;
}

// Writes the lower-case copy of s into out, recording shifted characters
// when shifts is given. The buffer is sized once for the worst case (a stray
// byte reads as U+FFFD, 1 -> 3 bytes) and cut back at the end.
void lower_into(std::string_view s, std::string& out, std::vector<LoweredText::Shift>* shifts,
                bool* has_sigma) {
  out.resize(3 * s.size());
  out.resize(lower_to(s, out.data(), shifts, has_sigma));
}

}  // namespace

std::string apply_edits(std::string_view s, const std::vector<TextEdit>& edits) {
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t done = 0;
  for (const TextEdit& e : edits) {
    out.append(s.substr(done, e.start - done));
    out.append(e.insert);
    done = e.end;
  }
  out.append(s.substr(done));
  return out;
}

LoweredText lower_with_offsets(std::string_view s) {
  LoweredText out;
  lower_into(s, out.text, &out.shifts, &out.has_sigma);
  return out;
}

std::optional<std::string_view> lower_into(std::string_view s, std::span<char> buf) {
  if (buf.size() / 3 < s.size()) return std::nullopt;
  return std::string_view(buf.data(), lower_to(s, buf.data(), nullptr, nullptr));
}

std::string lower_text(std::string_view s) {
  std::string out;
  lower_into(s, out, nullptr, nullptr);
  return out;
}

}  // namespace orlisk
