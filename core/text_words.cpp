#include "core/text_words.h"

#include "core/unicode.h"

namespace orlisk {

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size();) {
    unicode::Decoded d = decode_fast(s, i);
    if (is_space_char(d.cp)) {
      if (in_word) out.push_back(s.substr(start, i - start));
      in_word = false;
    } else if (!in_word) {
      start = i;
      in_word = true;
    }
    i += d.len;
  }
  if (in_word) out.push_back(s.substr(start));
  return out;
}

std::optional<unicode::Decoded> decode_before(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos > s.size()) return std::nullopt;
  std::size_t j = pos - 1;
  while (j > 0 && pos - j < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) --j;
  unicode::Decoded d = decode_fast(s, j);
  if (j + d.len != pos) return unicode::Decoded{U'\uFFFD', 1};
  return d;
}

std::optional<char32_t> char_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return std::nullopt;
  return decode_fast(s, pos).cp;
}

bool stands_alone(std::string_view s, std::size_t begin, std::size_t end) {
  auto before = char_before(s, begin);
  auto after = char_at(s, end);
  return !(before && is_word_character(*before)) && !(after && is_word_character(*after));
}

CoreSpan word_core_span(std::string_view word) {
  CoreSpan span;
  bool found = false;
  for (std::size_t i = 0; i < word.size();) {
    unicode::Decoded d = decode_fast(word, i);
    if (is_word_character(d.cp)) {
      if (!found) span.begin = i, found = true;
      span.end = i + d.len;
    }
    i += d.len;
  }
  return span;
}

std::string join_words(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::string_view word : split_words(s)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

}  // namespace orlisk
