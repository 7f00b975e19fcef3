/*
 * Cuts UTF-8 text into words and judges, from the characters next to a byte span, whether the span
 * is a word of its own or a piece of something longer. The span tests look outwards from both
 * ends, backwards through decode_before and forwards through decode_fast or char_at, so begin and
 * end must lie on character boundaries. split_words returns views into the caller's text, which
 * has to outlive them.
 */
#include "core/text_words.h"

#include "core/unicode.h"

namespace orlisk {

namespace {

// Calls on_word(word) for each run of non-white-space, in order.
template <class OnWord>
void for_each_word(std::string_view s, OnWord&& on_word) {
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t sp = space_len_at(s, i)) {
      if (in_word) on_word(s.substr(start, i - start));
      in_word = false;
      i += sp;
      continue;
    }
    if (!in_word) start = i, in_word = true;
    ++i;
  }
  // The last word has no white space after it to trigger the call in the loop.
  if (in_word) on_word(s.substr(start));
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  for_each_word(s, [&](std::string_view w) { out.push_back(w); });
  return out;
}

std::optional<unicode::Decoded> decode_before(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos > s.size()) return std::nullopt;
  // Steps back over continuation bytes, at most four bytes in all, the longest UTF-8 character.
  // For "я" (D1 8F) with pos 2, j starts on 8F and stops on D1 at 0.
  std::size_t j = pos - 1;
  while (j > 0 && pos - j < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) --j;
  unicode::Decoded d = decode_fast(s, j);
  // The character found has to end exactly at pos. In "a" followed by a stray 80, pos 2 leads back
  // to "a", whose end is 1, so the stray byte is reported instead.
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

namespace {

bool is_hyphen(char32_t c) { return c == U'-' || c == U'\u2010' || c == U'\u2011'; }

}  // namespace

bool stands_as_words(std::string_view s, std::size_t begin, std::size_t end) {
  if (!stands_alone(s, begin, end)) return false;
  if (auto before = decode_before(s, begin); before && is_hyphen(before->cp)) {
    // A hyphen joins only when a word character stands on its far side: "dash" passes in "-dash"
    // and fails in "x-dash".
    auto word = char_before(s, begin - before->len);
    if (word && is_word_character(*word)) return false;
  }
  if (end < s.size()) {
    unicode::Decoded after = decode_fast(s, end);
    auto word = char_at(s, end + after.len);
    if (is_hyphen(after.cp) && word && is_word_character(*word)) return false;
  }
  return true;
}

namespace {

// Characters that join whatever they touch into one token; a hyphen or a
// dollar sign does so only before it ("--dash", "-colon", "$dash").
bool is_token_glue(char32_t c) {
  return std::u32string_view(U"/\\@_#~").find(c) != std::u32string_view::npos;
}
bool opens_token(char32_t c) { return is_token_glue(c) || c == U'-' || c == U'$'; }

// Characters that join two parts of a token only between them; alone at a
// word's end they are the sentence's marks.
bool is_token_binder(char32_t c) {
  return std::u32string_view(U".:=?-'\u2019").find(c) != std::u32string_view::npos;
}

// Glue counts as more of the token too: in "~/.dash" the dot binds "dash" because a slash stands
// before it.
bool continues_token(std::optional<char32_t> c) {
  return c && (is_word_character(*c) || opens_token(*c));
}

}  // namespace

bool joined_into_token(std::string_view s, std::size_t begin, std::size_t end) {
  if (auto before = decode_before(s, begin)) {
    if (opens_token(before->cp)) return true;
    if (is_token_binder(before->cp) && continues_token(char_before(s, begin - before->len))) {
      return true;
    }
  }
  if (end < s.size()) {
    unicode::Decoded after = decode_fast(s, end);
    // A hyphen after the span is not enough by itself, unlike one before it; it has to pass the
    // binder test below.
    if (is_token_glue(after.cp)) return true;
    if (is_token_binder(after.cp) && continues_token(char_at(s, end + after.len))) return true;
  }
  return false;
}

CoreSpan word_core_span(std::string_view word) {
  CoreSpan span;
  bool found = false;
  for (std::size_t i = 0; i < word.size();) {
    unicode::Decoded d = decode_fast(word, i);
    if (is_word_character(d.cp)) {
      if (!found) span.begin = i, found = true;
      // Overwritten at each word character, so marks inside the word stay in the core: "(don't)"
      // gives 1 to 6.
      span.end = i + d.len;
    }
    i += d.len;
  }
  return span;
}

std::string join_words(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for_each_word(s, [&](std::string_view w) {
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  });
  return out;
}

}  // namespace orlisk
