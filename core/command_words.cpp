#include "core/command_words.h"

#include "core/lowered_text.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace orlisk {
namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool is_blank_on_line(char32_t c) { return is_space_char(c) && c != U'\n' && c != U'\r'; }

// The lower-cased core of the word that ends right before the blanks before
// `pos`; empty when a mark or a line break stands between, or no word does.
std::string word_before(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end > 0) {
    unicode::Decoded d = *decode_before(text, end);
    if (!is_blank_on_line(d.cp)) break;
    end -= d.len;
  }
  if (end == pos) return {};
  auto last = char_before(text, end);
  if (!last || !is_word_character(*last)) return {};
  std::size_t start = end;
  while (start > 0) {
    unicode::Decoded d = *decode_before(text, start);
    if (is_space_char(d.cp)) break;
    start -= d.len;
  }
  return lower_text(word_core(text.substr(start, end - start)));
}

// The lower-cased cores of the next `count` words after `pos`, joined by
// single spaces, when only blanks stand between them (the last may carry
// marks after it); empty otherwise.
std::string words_after(std::string_view text, std::size_t pos, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t start = pos;
    while (start < text.size()) {
      unicode::Decoded d = decode_fast(text, start);
      if (!is_blank_on_line(d.cp)) break;
      start += d.len;
    }
    if (start == pos || start >= text.size()) return {};
    if (!is_word_character(decode_fast(text, start).cp)) return {};
    std::size_t end = start;
    while (end < text.size() && space_len_at(text, end) == 0) ++end;
    std::string_view word = text.substr(start, end - start);
    CoreSpan core = word_core_span(word);
    if (k + 1 < count && core.end != word.size()) return {};
    if (!out.empty()) out.push_back(' ');
    out += lower_text(word.substr(core.begin, core.end - core.begin));
    pos = start + core.end;
  }
  return out;
}

bool agrees(PhraseGender gender, std::string_view word) {
  switch (gender) {
    case PhraseGender::Masculine:
      return listed(kMasculineModifiers, word);
    case PhraseGender::Feminine:
      return listed(kFeminineModifiers, word);
    case PhraseGender::Neuter:
      return listed(kNeuterModifiers, word);
    case PhraseGender::None:
      break;
  }
  return false;
}

bool is_latin(std::string_view phrase) {
  return !phrase.empty() && static_cast<unsigned char>(phrase[0]) < 0x80;
}

// "нет-нет", "ой-ой-ой": an interjection said twice or more.
bool is_doubled_interjection(std::string_view word) {
  std::size_t dash = word.find('-');
  if (dash == std::string_view::npos) return false;
  std::string_view first = word.substr(0, dash);
  if (!listed(kInterjections, first)) return false;
  for (std::string_view rest = word.substr(dash + 1);;) {
    std::size_t next = rest.find('-');
    if (rest.substr(0, next) != first) return false;
    if (next == std::string_view::npos) return true;
    rest.remove_prefix(next + 1);
  }
}

}  // namespace

bool reads_as_words(std::string_view text, std::size_t start, std::size_t end,
                    std::string_view phrase) {
  const std::string before = word_before(text, start);
  for (const FixedExpression& f : kFixedExpressions) {
    if (f.phrase != phrase) continue;
    if (!f.before.empty() && before == f.before) return true;
    if (f.after.empty()) continue;
    const auto words = static_cast<std::size_t>(std::count(f.after.begin(), f.after.end(), ' ')) + 1;
    if (words_after(text, end, words) == f.after) return true;
  }
  if (before.empty()) return false;
  if (is_latin(phrase)) {
    return listed(kEnglishDeterminers, before) ||
           (listed(kVerbPhrases, phrase) && listed(kVerbSubjects, before));
  }
  if (listed(kRussianBinders, before)) return true;
  for (const PhraseNoun& n : kPhraseNouns) {
    if (n.phrase == phrase) return agrees(n.gender, before);
  }
  return false;
}

bool ends_its_clause(std::string_view text, std::size_t end) {
  for (std::size_t i = end; i < text.size();) {
    unicode::Decoded d = decode_fast(text, i);
    if (d.cp == U'\n' || d.cp == U'\r') return true;
    if (is_space_char(d.cp)) {
      i += d.len;
      continue;
    }
    return d.cp == U',' || d.cp == U';' || d.cp == U':' || d.cp == U'\u2014' ||
           d.cp == U'\u2013' || d.cp == U'-' || (is_sentence_mark(d.cp) && d.cp != U'?') ||
           is_closing_mark(d.cp);
  }
  return true;
}

bool only_interjections(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<std::string> words;
  for (std::string_view w : split_words(text.substr(from, to - from))) {
    std::string_view core = word_core(w);
    if (!core.empty()) words.push_back(lower_text(core));
  }
  if (words.empty()) return false;
  // Greedy: a two-word interjection ("you know") before its first word alone.
  for (std::size_t i = 0; i < words.size();) {
    if (i + 1 < words.size() && listed(kInterjections, words[i] + " " + words[i + 1])) {
      i += 2;
    } else if (listed(kInterjections, words[i]) || is_doubled_interjection(words[i])) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace orlisk
