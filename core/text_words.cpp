#include "core/text_words.h"

#include "core/unicode.h"

namespace orlisk {

std::optional<unicode::Decoded> decode_before(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos > s.size()) return std::nullopt;
  std::size_t j = pos - 1;
  while (j > 0 && pos - j < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) --j;
  unicode::Decoded d = unicode::decode_at(s, j);
  if (j + d.len != pos) return unicode::Decoded{U'\uFFFD', 1};
  return d;
}

std::optional<char32_t> char_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return std::nullopt;
  return unicode::decode_at(s, pos).cp;
}

bool stands_alone(std::string_view s, std::size_t begin, std::size_t end) {
  auto before = char_before(s, begin);
  auto after = char_at(s, end);
  return !(before && unicode::is_word_char(*before)) && !(after && unicode::is_word_char(*after));
}

CoreSpan word_core_span(std::string_view word) {
  CoreSpan span;
  bool found = false;
  for (std::size_t i = 0; i < word.size();) {
    unicode::Decoded d = unicode::decode_at(word, i);
    if (unicode::is_word_char(d.cp)) {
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
  for (std::string_view word : unicode::split_whitespace(s)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

}  // namespace orlisk
