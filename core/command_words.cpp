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
      return is_listed(kMasculineModifiers, word);
    case PhraseGender::Feminine:
      return is_listed(kFeminineModifiers, word);
    case PhraseGender::Neuter:
      return is_listed(kNeuterModifiers, word);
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
  if (!is_listed(kInterjections, first)) return false;
  for (std::string_view rest = word.substr(dash + 1);;) {
    std::size_t next = rest.find('-');
    if (rest.substr(0, next) != first) return false;
    if (next == std::string_view::npos) return true;
    rest.remove_prefix(next + 1);
  }
}

// Opening quotes and brackets with the marks that close them.
struct QuotePair {
  char32_t open;
  std::u32string_view close;
};
constexpr std::array<QuotePair, 11> kQuotePairs = {{
    {U'"', U"\""},
    {U'\'', U"'"},
    {U'\u00AB', U"\u00BB"},          // « »
    {U'\u201E', U"\u201C\u201D"},    // „ “ and „ ”
    {U'\u201C', U"\u201D"},          // “ ”
    {U'\u201A', U"\u2018\u2019"},    // ‚ ‘ and ‚ ’
    {U'\u2018', U"\u2019"},          // ‘ ’
    {U'\u2039', U"\u203A"},          // ‹ ›
    {U'(', U")"},
    {U'[', U"]"},
    {U'{', U"}"},
}};

// Whether quotes or brackets hug [start, end) and nothing else: the opening
// mark right before it, the closing one right after it or after the
// sentence's marks ('"dash,"', «Точка.»).
bool is_quoted(std::string_view text, std::size_t start, std::size_t end) {
  auto open = char_before(text, start);
  if (!open) return false;
  auto pair = std::find_if(kQuotePairs.begin(), kQuotePairs.end(),
                           [&](const QuotePair& p) { return p.open == *open; });
  if (pair == kQuotePairs.end()) return false;
  for (std::size_t i = end; i < text.size();) {
    unicode::Decoded d = decode_fast(text, i);
    if (pair->close.find(d.cp) != std::u32string_view::npos) return true;
    if (d.cp != U',' && d.cp != U';' && d.cp != U':' && !is_sentence_mark(d.cp)) return false;
    i += d.len;
  }
  return false;
}

// Whether the phrase ending at `end` is asked about: the recogniser's "?"
// right after it («Какая точка?»), or after another mark offered as its
// alternative («Точка или запятая?», "Dash or hyphen?").
bool is_asked(std::string_view text, std::size_t end) {
  if (end >= text.size()) return false;
  if (text[end] == '?') return true;
  // The blanks, then the alternative's word.
  std::size_t word = end;
  while (word < text.size() && is_blank_on_line(decode_fast(text, word).cp)) {
    word += decode_fast(text, word).len;
  }
  if (word == end) return false;
  std::size_t from = word;
  while (from < text.size() && is_word_character(decode_fast(text, from).cp)) {
    from += decode_fast(text, from).len;
  }
  char buf[24];
  auto alternative = from - word <= 8 ? lower_into(text.substr(word, from - word), buf)
                                      : std::nullopt;
  if (!alternative || !is_listed(kAlternatives, *alternative)) return false;
  const std::size_t question = text.find('?', from);
  if (question == std::string_view::npos) return false;
  const std::string_view offered = text.substr(from, question - from);
  if (offered.empty() || !is_blank_on_line(decode_fast(offered, 0).cp)) return false;
  for (std::size_t i = 0; i < offered.size();) {
    unicode::Decoded d = decode_fast(offered, i);
    if (!is_blank_on_line(d.cp) && !is_word_character(d.cp)) return false;
    i += d.len;
  }
  return is_listed(kMarkNames, lower_text(join_words(offered)));
}

}  // namespace

bool is_mentioned(std::string_view text, std::size_t start, std::size_t end,
                  bool inserts_question_mark) {
  if (joined_into_token(text, start, end) || is_quoted(text, start, end)) return true;
  return !inserts_question_mark && is_asked(text, end);
}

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
    return is_listed(kEnglishDeterminers, before) ||
           (is_listed(kVerbPhrases, phrase) && is_listed(kVerbSubjects, before));
  }
  if (is_listed(kRussianBinders, before)) return true;
  if (is_listed(kInvariablePossessives, before)) return !ends_its_clause(text, end);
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
    if (i + 1 < words.size() && is_listed(kInterjections, words[i] + " " + words[i + 1])) {
      i += 2;
    } else if (is_listed(kInterjections, words[i]) || is_doubled_interjection(words[i])) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace orlisk
