#include "core/voice_commands.h"

#include "core/command_words.h"
#include "core/lowered_text.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>

namespace orlisk {
namespace {

// The lower-cased copy of the text being commanded. Most phrases are
// absent and leave the text alone; the replacements insert only marks and
// blanks, so while the copy runs in step with the text they are made in the
// copy too instead of lowering the whole text again.
class LoweredCache {
 public:
  const LoweredText& of(std::string_view text) {
    if (!valid_ || text != source_) {
      source_ = text;
      lowered_ = lower_with_offsets(text);
      valid_ = true;
    }
    return lowered_;
  }

  // `text` is the cached text after `edits`.
  void edited(std::string_view text, const std::vector<TextEdit>& edits) {
    bool own_lower_case = std::all_of(edits.begin(), edits.end(), [](const TextEdit& e) {
      return lower_text(e.insert) == e.insert;
    });
    if (!valid_ || !lowered_.in_step() || !own_lower_case) {
      valid_ = false;
      return;
    }
    lowered_.text = apply_edits(lowered_.text, edits);
    source_ = text;
  }

 private:
  bool valid_ = false;
  std::string source_;
  LoweredText lowered_;
};

std::vector<PhraseMatch> matches_in(const LoweredText& lowered, std::string_view phrase) {
  std::vector<PhraseMatch> out;
  // A hit that starts or ends inside one character's lower-case form is no
  // match in the original; find_all leaves those out.
  for (auto [start, end] : lowered.find_all(lower_text(phrase))) out.push_back({start, end});
  return out;
}

VoiceCommand row(VoiceAction action, std::string insert, std::vector<std::string> phrases) {
  return VoiceCommand{action, std::move(insert), std::move(phrases)};
}

std::size_t longest_phrase(const VoiceCommand& c) {
  std::size_t n = 0;
  for (const std::string& p : c.phrases) n = std::max(n, p.size());
  return n;
}

// How a command's text takes the place of its phrase.
enum class Fit : std::uint8_t {
  AsIs,    // exactly where the phrase stood, spaces untouched
  Attach,  // a mark that belongs to the word before it: "раз, два"
  Spaced,  // a mark that stands between words: "раз — два"
  Break,   // a line break
  InPlace,  // a mark with the blanks around it as they were said: "git add ."
};

// Marks that belong to the word before them; the dash stands between words.
Fit fit_of_mark(std::string_view mark) {
  return mark == "," || mark == "." || mark == "?" || mark == ":" ? Fit::Attach : Fit::Spaced;
}

// Characters after which an attached mark needs no space of its own.
bool closes_or_punctuates(char32_t c) {
  return std::u32string_view(U",.?:!;\u2026)]}\u00BB\u201D\"'").find(c) !=
         std::u32string_view::npos;
}

bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r'; }
bool is_blank(char32_t c) { return is_space_char(c) && !is_line_break(c); }

// Punctuation that recognisers write on their own where the speaker paused.
// Said around a spoken command, it is the recogniser's guess at what the
// command now says outright, so it goes with the phrase.
bool is_recogniser_mark(char32_t c) {
  return c == U',' || c == U';' || c == U':' || is_sentence_mark(c);
}

// Where the blanks and recogniser marks before `pos` start, not before
// `floor` and not across a line break.
std::size_t absorb_before(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor) {
    auto prev = decode_before(text, pos);
    if (!is_blank(prev->cp) && !is_recogniser_mark(prev->cp)) break;
    if (pos - prev->len < floor) break;
    pos -= prev->len;
  }
  return pos;
}

// Where the recogniser marks right after `pos` (and closing quotes or
// brackets too, with `closers`) and the blanks after them end.
std::size_t absorb_after(std::string_view text, std::size_t pos, bool closers = false) {
  while (pos < text.size()) {
    unicode::Decoded d = decode_fast(text, pos);
    if (!is_recogniser_mark(d.cp) && !(closers && is_closing_mark(d.cp))) break;
    pos += d.len;
  }
  while (pos < text.size()) {
    unicode::Decoded d = decode_fast(text, pos);
    if (!is_blank(d.cp)) break;
    pos += d.len;
  }
  return pos;
}

// Where a mark said in place of the phrase at `pos` starts: before the
// blanks before it, and before the recogniser's marks at the end of the
// word before those ("add, точка"); marks that stand as a word of their own
// are the user's ("cd .. точка").
std::size_t in_place_start(std::string_view text, std::size_t pos, std::size_t floor) {
  std::size_t blanks = pos;
  while (blanks > floor && is_blank(decode_before(text, blanks)->cp)) {
    blanks -= decode_before(text, blanks)->len;
  }
  std::size_t marks = blanks;
  while (marks > floor && is_recogniser_mark(decode_before(text, marks)->cp)) {
    marks -= decode_before(text, marks)->len;
  }
  if (marks < blanks && marks > 0 && is_word_character(decode_before(text, marks)->cp)) return marks;
  return blanks;
}

// Whether [from, to) holds a blank.
bool has_blank(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; i += decode_fast(text, i).len) {
    if (is_blank(decode_fast(text, i).cp)) return true;
  }
  return false;
}

// Whether a word follows at `pos`, so that an inserted mark needs a space.
// A straight quote right before a word opens it: 'нет — "да"'.
bool word_follows(std::string_view text, std::size_t pos) {
  auto next = char_at(text, pos);
  if (next == U'"' || next == U'\'') {
    auto word = char_at(text, pos + 1);
    return word && is_word_character(*word);
  }
  return next && !is_space_char(*next) && !closes_or_punctuates(*next);
}

bool is_digit(std::optional<char32_t> c) { return c && unicode::is_numeric(*c); }

// A full stop or comma said between two numbers written in digits is their
// point: "192 точка 168" is "192.168", "3 запятая 5" is "3,5".
bool joins_numbers(std::string_view text, std::size_t start, std::size_t end,
                   std::string_view mark) {
  return (mark == "." || mark == ",") && is_digit(char_before(text, start)) &&
         is_digit(char_at(text, end));
}

// One phrase of a command row, as the rules look at it.
struct Spoken {
  std::string_view phrase;  // lower case
  bool inserts_question_mark = false;
};

Spoken spoken(const VoiceCommand& c, std::string_view phrase) {
  return {phrase, c.action == VoiceAction::Insert && c.insert == "?"};
}

// Whether the phrase found at `m` may be the command: it stands as whole
// words, and is neither a word of its sentence nor only mentioned.
bool may_be_command(std::string_view text, const PhraseMatch& m, const Spoken& s) {
  return stands_as_words(text, m.start, m.end) && !reads_as_words(text, m.start, m.end, s.phrase) &&
         !is_mentioned(text, m.start, m.end, s.inserts_question_mark);
}

// The edits that put `replacement` in place of every occurrence that stands
// as whole words, left to right, fitted as `fit` says. With `said`, only
// an occurrence that may be the command.
std::vector<TextEdit> plan_replacements(std::string_view text, std::span<const PhraseMatch> matches,
                                        std::string_view replacement, Fit fit,
                                        const std::optional<Spoken>& said = std::nullopt) {
  std::vector<TextEdit> edits;
  std::size_t done = 0;
  for (const PhraseMatch& m : matches) {
    if (m.start < done) continue;
    if (said ? !may_be_command(text, m, *said) : !stands_as_words(text, m.start, m.end)) continue;
    TextEdit e{m.start, m.end, std::string(replacement)};
    switch (fit) {
      case Fit::AsIs:
        break;
      case Fit::Attach:
        e.start = absorb_before(text, m.start, done);
        e.end = absorb_after(text, m.end);
        if (word_follows(text, e.end) && !joins_numbers(text, e.start, e.end, replacement)) {
          e.insert.push_back(' ');
        }
        break;
      case Fit::Spaced: {
        e.start = absorb_before(text, m.start, done);
        e.end = absorb_after(text, m.end);
        auto prev = char_before(text, e.start);
        if (prev && !is_line_break(*prev)) e.insert.insert(0, " ");
        if (word_follows(text, e.end)) e.insert.push_back(' ');
        break;
      }
      case Fit::InPlace: {
        e.start = in_place_start(text, m.start, done);
        e.end = absorb_after(text, m.end);
        if (joins_numbers(text, e.start, e.end, replacement)) break;
        if (e.start > 0 && has_blank(text, e.start, m.start)) e.insert.insert(0, " ");
        if (e.end < text.size() && has_blank(text, m.end, e.end)) e.insert.push_back(' ');
        break;
      }
      case Fit::Break:
        // A mark before the break ends the line the user finished; the
        // recogniser's mark after the phrase has nothing left to end.
        e.end = absorb_after(text, m.end);
        break;
    }
    done = e.end;
    edits.push_back(std::move(e));
  }
  return edits;
}

// The matches that may be the command.
std::vector<PhraseMatch> command_matches(std::string_view text, std::vector<PhraseMatch> matches,
                                         const Spoken& said) {
  std::erase_if(matches, [&](const PhraseMatch& m) { return !may_be_command(text, m, said); });
  return matches;
}

void apply_all_caps(std::string& text, std::span<const PhraseMatch> matches) {
  if (matches.empty()) return;
  const PhraseMatch& m = matches.front();
  std::string_view rest = unicode::trim_start(std::string_view(text).substr(m.end));
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view tail = unicode::trim(rest.substr(colon + 1));
  if (tail.empty()) return;
  std::string out(std::string_view(text).substr(0, m.start));
  out.append(rest.substr(0, colon + 1));
  out.push_back(' ');
  out.append(unicode::to_upper(tail));
  text = std::move(out);
}

void apply_insert_snippet(std::string& text, std::span<const PhraseMatch> matches,
                          std::optional<std::string>& snippet) {
  if (matches.empty()) return;
  const PhraseMatch& m = matches.back();
  std::string_view name = unicode::trim(std::string_view(text).substr(m.end));
  if (name.empty()) return;
  snippet = std::string(name);
  text = std::string(unicode::trim(std::string_view(text).substr(0, m.start)));
}

// Where the last word said before `pos` ends (0 when none was).
std::size_t end_of_word_before(std::string_view text, std::size_t pos) {
  while (pos > 0) {
    unicode::Decoded prev = *decode_before(text, pos);
    if (is_word_character(prev.cp)) break;
    pos -= prev.len;
  }
  return pos;
}

// Deletes, for each occurrence of the phrase from left to right that ends
// its clause, the sentence that the words before it belong to: the phrase's
// own sentence when words of it stand before the phrase, else the sentence
// before (interjections such as "Ой," or "Actually," before the phrase
// count as none). The phrase goes with the recogniser's marks right after
// it; what was said after it stays. Followed by a word in its clause
// ("scratch that itch") the phrase is the user's words.
void apply_delete_last_sentence(std::string& text, LoweredCache& cache, std::string_view phrase) {
  const std::string needle = lower_text(phrase);
  if (needle.empty()) return;
  std::size_t from = 0;
  for (;;) {
    std::optional<PhraseMatch> hit;
    for (auto [start, end] : cache.of(text).find_all(needle)) {
      if (start >= from && ends_its_clause(text, end) &&
          may_be_command(text, {start, end}, {needle})) {
        hit = PhraseMatch{start, end};
        break;
      }
    }
    if (!hit) return;
    std::size_t said = end_of_word_before(text, hit->start);
    const std::size_t own_start = sentence_start(text, hit->start);
    if (said > own_start && only_interjections(text, own_start, hit->start)) {
      said = end_of_word_before(text, own_start);
    }
    std::size_t cut = sentence_start(text, said);
    // The blank after the kept sentence's mark stays as the separator.
    while (cut < said && space_len_at(text, cut) != 0) cut += space_len_at(text, cut);
    std::size_t resume = absorb_after(text, hit->end, /*closers=*/true);
    // A dash that set the phrase off from what follows goes with it too.
    if (auto dash = char_at(text, resume); dash && (*dash == U'\u2014' || *dash == U'\u2013')) {
      resume = absorb_after(text, resume + 3);
    }
    std::vector<TextEdit> edits{TextEdit{cut, resume, ""}};
    text = apply_edits(text, edits);
    cache.edited(text, edits);
    from = cut;
  }
}

// Each line's words joined by single spaces, lines joined by one line feed.
std::string clean_lines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out.push_back('\n');
    out.append(join_words(line));
    first = false;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::string(unicode::trim(out));
}

}  // namespace

std::vector<VoiceCommand> voice_command_table() {
  return {
      row(VoiceAction::NewLine, "", {"с новой строки", "new line"}),
      row(VoiceAction::NewParagraph, "", {"абзац", "new paragraph"}),
      row(VoiceAction::Insert, ",", {"запятая"}),
      row(VoiceAction::Insert, ".", {"точка"}),
      row(VoiceAction::Insert, "?", {"вопросительный знак", "question mark"}),
      row(VoiceAction::Insert, ":", {"двоеточие", "colon"}),
      row(VoiceAction::Insert, "\u2014", {"тире", "dash"}),
      row(VoiceAction::DeleteLastSentence, "", {"зачеркни последнее предложение", "scratch that"}),
      row(VoiceAction::AllCaps, "", {"всё заглавными", "all caps"}),
      row(VoiceAction::InsertSnippet, "", {"вставь сниппет", "insert snippet"}),
  };
}

std::vector<PhraseMatch> find_phrase_matches(std::string_view text, std::string_view phrase) {
  if (phrase.empty()) return {};
  return matches_in(lower_with_offsets(text), phrase);
}

std::string test_replace_phrase(std::string_view text, std::string_view phrase,
                           std::string_view replacement) {
  return apply_edits(text, plan_replacements(text, find_phrase_matches(text, phrase), replacement,
                                             Fit::AsIs));
}

VoiceCommandResult apply_voice_commands(std::string_view text,
                                        std::span<const VoiceCommand> commands,
                                        bool manual_punctuation, MarkSpacing spacing) {
  VoiceCommandResult result{std::string(text), std::nullopt};
  std::string& t = result.text;
  LoweredCache cache;
  auto matches = [&](std::string_view phrase) { return matches_in(cache.of(t), phrase); };
  auto replace = [&](const Spoken& said, std::string_view with, Fit fit) {
    if (said.phrase.empty()) return;
    std::vector<TextEdit> edits = plan_replacements(t, matches(said.phrase), with, fit, said);
    if (edits.empty()) return;
    t = apply_edits(t, edits);
    cache.edited(t, edits);
  };

  for (const VoiceCommand& c : commands) {
    for (const std::string& phrase : c.phrases) {
      if (c.action == VoiceAction::AllCaps) {
        apply_all_caps(t, command_matches(t, matches(phrase), spoken(c, phrase)));
      }
      if (c.action == VoiceAction::InsertSnippet) {
        apply_insert_snippet(t, command_matches(t, matches(phrase), spoken(c, phrase)),
                             result.snippet);
      }
    }
  }

  // Longer phrases first, so that no phrase is taken from inside a longer one.
  std::vector<const VoiceCommand*> order;
  for (const VoiceCommand& c : commands) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const VoiceCommand* a, const VoiceCommand* b) {
    return longest_phrase(*a) > longest_phrase(*b);
  });
  for (const VoiceCommand* c : order) {
    for (const std::string& phrase : c->phrases) {
      switch (c->action) {
        case VoiceAction::NewLine:
          replace(spoken(*c, phrase), "\n", Fit::Break);
          break;
        case VoiceAction::NewParagraph:
          replace(spoken(*c, phrase), "\n\n", Fit::Break);
          break;
        case VoiceAction::Insert:
          if (manual_punctuation) {
            replace(spoken(*c, phrase), c->insert,
                    spacing == MarkSpacing::AsSaid ? Fit::InPlace : fit_of_mark(c->insert));
          }
          break;
        case VoiceAction::DeleteLastSentence:
          apply_delete_last_sentence(t, cache, phrase);
          break;
        case VoiceAction::AllCaps:
        case VoiceAction::InsertSnippet:
          break;
      }
    }
  }

  t = clean_lines(t);
  return result;
}

}  // namespace orlisk
