#include "core/sentences.h"

#include "core/lowered_text.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace orlisk {
namespace {

// Abbreviations, lower case, as one word with its full stop. Those that may
// close a sentence end one before a capitalised word; the others (titles
// before a name, "e.g.", "т. е.") never do.
struct Abbreviation {
  std::string_view word;
  bool may_close;
};
constexpr std::array<Abbreviation, 141> kAbbreviations = {{
    // Russian.
    {"т.д.", true},   {"т.п.", true},   {"т.е.", false},  {"т.к.", false},
    {"т.н.", false},  {"т.ч.", false},  {"др.", true},    {"пр.", true},
    {"см.", true},    {"ср.", true},    {"напр.", false}, {"г.", true},
    {"гг.", true},    {"в.", true},     {"вв.", true},    {"тыс.", true},
    {"млн.", true},   {"млрд.", true},  {"руб.", true},   {"коп.", true},
    {"стр.", true},   {"рис.", true},   {"мин.", true},   {"сек.", true},
    {"д.", true},     {"п.", true},     {"с.", true},     {"ч.", true},
    {"кв.", true},    {"обл.", true},   {"им.", false},   {"шт.", true},
    {"чел.", true},   {"долл.", true},
    {"ул.", false},   {"проф.", false}, {"акад.", false},
    // Russian units, money and references.
    {"р.", true},     {"нед.", true},   {"мес.", true},   {"сут.", true},
    {"ед.", true},    {"экз.", true},   {"тел.", true},   {"табл.", true},
    {"гл.", true},    {"разд.", true},  {"прим.", true},  {"т.р.", true},
    {"у.е.", true},
    // Russian weekdays and months ("по вт. и чт.", "1 янв. пришло"); a
    // date often closes a sentence. Wednesday, "ср.", is listed above.
    {"пн.", true},    {"вт.", true},    {"чт.", true},    {"пт.", true},
    {"сб.", true},    {"вс.", true},    {"янв.", true},   {"фев.", true},
    {"февр.", true},  {"мар.", true},   {"апр.", true},   {"июн.", true},
    {"июл.", true},   {"авг.", true},   {"сен.", true},   {"сент.", true},
    {"окт.", true},   {"ноя.", true},   {"нояб.", true},  {"дек.", true},
    // English.
    {"etc.", true},   {"e.g.", false},  {"i.e.", false},  {"vs.", false},
    {"a.m.", true},   {"p.m.", true},   {"u.s.", true},   {"u.k.", true},
    {"u.s.a.", true}, {"d.c.", true},   {"ph.d.", true},  {"a.k.a.", false},
    {"inc.", true},   {"ltd.", true},   {"jr.", true},    {"approx.", false},
    {"mr.", false},   {"mrs.", false},  {"ms.", false},   {"dr.", false},
    {"prof.", false}, {"st.", false},   {"b.c.", true},   {"a.d.", true},
    // English units, money and references.
    {"fig.", true},   {"figs.", true},  {"vol.", true},   {"vols.", true},
    {"ch.", true},    {"chap.", true},  {"p.", true},     {"pp.", true},
    {"est.", true},   {"sec.", true},   {"min.", true},   {"hr.", true},
    {"hrs.", true},   {"wk.", true},    {"mo.", true},    {"yr.", true},
    {"yrs.", true},   {"ft.", true},    {"lb.", true},    {"lbs.", true},
    {"oz.", true},    {"tel.", true},   {"ext.", true},   {"dept.", true},
    {"ref.", true},   {"eq.", true},    {"pg.", true},
    // English weekdays and months. "Sat." and "Sun." are left out: "sat."
    // and "sun." end sentences as words ("We sat in the sun. Then ..."); "May"
    // has no full stop.
    {"mon.", true},   {"tue.", true},   {"tues.", true},  {"wed.", true},
    {"thu.", true},   {"thur.", true},  {"thurs.", true}, {"fri.", true},
    {"jan.", true},   {"feb.", true},   {"mar.", true},   {"apr.", true},
    {"jun.", true},   {"jul.", true},   {"aug.", true},   {"sep.", true},
    {"sept.", true},  {"oct.", true},   {"nov.", true},   {"dec.", true},
}};

// "no." is an abbreviation only before a number ("see no. 42"); elsewhere
// it is the word: "I said no. It is late."
constexpr std::string_view kNumberSign = "no.";

// "т. д." written as two words: the second word after "т.".
struct SpacedTail {
  std::string_view word;
  bool may_close;
};
constexpr std::array<SpacedTail, 7> kAfterT = {{
    {"д.", true}, {"п.", true}, {"е.", false}, {"к.", false}, {"н.", false}, {"ч.", false},
    {"р.", true}}};

constexpr std::size_t kLongestWord = 16;  // bytes; longer words are no abbreviation

// The word that ends at `end` (after its full stop), without the
// opening quotes or brackets before it.
std::string_view word_ending_at(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0) {
    auto prev = decode_before(text, start);
    if (is_space_char(prev->cp)) break;
    start -= prev->len;
  }
  std::string_view word = text.substr(start, end - start);
  while (!word.empty()) {
    unicode::Decoded d = decode_fast(word, 0);
    if (is_word_character(d.cp)) break;
    word.remove_prefix(d.len);
  }
  return word;
}

// The word that starts after the white space at `from`.
std::string_view word_starting_after(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    std::size_t sp = space_len_at(text, from);
    if (sp == 0) break;
    from += sp;
  }
  std::size_t end = from;
  while (end < text.size() && space_len_at(text, end) == 0) ++end;
  return text.substr(from, end - from);
}

// `word` without the marks after its last full stop: "д.)" -> "д.".
std::string_view up_to_full_stop(std::string_view word) {
  std::size_t stop = word.rfind('.');
  return stop == std::string_view::npos ? word : word.substr(0, stop + 1);
}

std::optional<std::string_view> lowered_short(std::string_view word, std::span<char> buf) {
  if (word.size() > kLongestWord) return std::nullopt;
  return lower_into(word, buf);
}

// Whether the first letter of `word` (past opening quotes) is a capital.
bool starts_with_capital(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    unicode::Decoded d = decode_fast(word, i);
    if (is_word_character(d.cp)) return unicode::is_uppercase(d.cp);
    i += d.len;
  }
  return false;
}

bool is_initial(std::string_view word) {
  if (word.empty()) return false;
  unicode::Decoded d = decode_fast(word, 0);
  return d.len + 1 == word.size() && unicode::is_uppercase(d.cp);
}

// For a full stop ending the word `word` (which includes it): nothing when
// the word is no abbreviation, else whether it may close a sentence.
std::optional<bool> abbreviation(std::string_view text, std::size_t word_start,
                                 std::string_view word, std::size_t after) {
  char buf[3 * kLongestWord];
  auto lowered = lowered_short(word, buf);
  if (!lowered) return std::nullopt;
  auto tail = std::find_if(kAfterT.begin(), kAfterT.end(),
                           [&](const SpacedTail& t) { return *lowered == t.word; });
  if (*lowered == "т.") {
    char next_buf[3 * kLongestWord];
    auto next = lowered_short(up_to_full_stop(word_starting_after(text, after)), next_buf);
    bool opens = next && std::any_of(kAfterT.begin(), kAfterT.end(),
                                     [&](const SpacedTail& t) { return *next == t.word; });
    if (opens) return false;
  } else if (tail != kAfterT.end()) {
    std::size_t before = word_start;
    while (before > 0) {
      auto prev = decode_before(text, before);
      if (!is_space_char(prev->cp)) break;
      before -= prev->len;
    }
    char prev_buf[3 * kLongestWord];
    auto prev = lowered_short(word_ending_at(text, before), prev_buf);
    if (before < word_start && prev && *prev == "т.") return tail->may_close;
  }
  if (*lowered == kNumberSign) {
    std::string_view next = word_starting_after(text, after);
    if (next.empty() || !unicode::is_numeric(decode_fast(next, 0).cp)) return std::nullopt;
    return false;
  }
  for (const Abbreviation& a : kAbbreviations) {
    if (*lowered == a.word) return a.may_close;
  }
  return std::nullopt;
}

}  // namespace

bool is_closing_mark(char32_t c) {
  return std::u32string_view(U"\u00BB\u201D\u2019\"')]}").find(c) != std::u32string_view::npos;
}

bool ends_sentence(std::string_view text, std::size_t mark, std::size_t after) {
  if (after < text.size() && space_len_at(text, after) == 0) return false;
  if (text[mark] != '.') return true;
  std::string_view word = word_ending_at(text, mark + 1);
  if (is_initial(word)) return false;
  const std::size_t word_start = mark + 1 - word.size();
  std::optional<bool> abbr = abbreviation(text, word_start, word, after);
  if (!abbr) return true;
  return *abbr && starts_with_capital(word_starting_after(text, after));
}

namespace {

// Past the marks and closing marks that follow a sentence mark ("?!", "...»").
std::size_t past_closing(std::string_view text, std::size_t after) {
  while (after < text.size()) {
    unicode::Decoded c = decode_fast(text, after);
    if (!is_closing_mark(c.cp) && !is_sentence_mark(c.cp)) break;
    after += c.len;
  }
  return after;
}

}  // namespace

std::size_t sentence_start(std::string_view text, std::size_t pos) {
  // Every mark of a run shares the run's end, so looking back from the last
  // mark finds the same ends as sentence_ends() looking forward.
  for (std::size_t i = std::min(pos, text.size()); i > 0;) {
    unicode::Decoded prev = *decode_before(text, i);
    i -= prev.len;
    if (!is_sentence_mark(prev.cp)) continue;
    std::size_t after = past_closing(text, i + prev.len);
    if (after <= pos && ends_sentence(text, i, after)) return after;
  }
  return 0;
}

std::vector<std::size_t> sentence_ends(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size();) {
    unicode::Decoded d = decode_fast(text, i);
    const std::size_t mark = i;
    i += d.len;
    if (!is_sentence_mark(d.cp)) continue;
    std::size_t after = past_closing(text, i);
    if (ends_sentence(text, mark, after)) {
      out.push_back(after);
      i = after;
    }
  }
  return out;
}

}  // namespace orlisk
