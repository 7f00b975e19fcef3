#include "core/commands.h"

#include "core/lowered_text.h"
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

// Marks that belong to the word before them: "раз, два", not "раз , два".
// The dash stands between words and keeps its spaces.
bool attaches_to_word_before(std::string_view mark) {
  return mark == "," || mark == "." || mark == "?" || mark == ":";
}

// Characters after which an attached mark needs no space of its own.
bool closes_or_punctuates(char32_t c) {
  return std::u32string_view(U",.?:!;\u2026)]}\u00BB\u201D\"'").find(c) !=
         std::u32string_view::npos;
}

bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r'; }

// Where a mark that attaches to the word before it starts: before the
// blanks (not line breaks) that precede `pos`, but not before `floor`.
std::size_t attach_start(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor) {
    auto prev = decode_before(text, pos);
    if (!prev || !is_space_char(prev->cp) || is_line_break(prev->cp) || pos - prev->len < floor) {
      break;
    }
    pos -= prev->len;
  }
  return pos;
}

// The edits that replace every standalone occurrence, left to right; with
// `attach` the blanks before each replacement go and a space follows it
// when a word does.
std::vector<TextEdit> plan_replacements(std::string_view text, std::span<const PhraseMatch> matches,
                                        std::string_view replacement, bool attach) {
  std::vector<TextEdit> edits;
  std::size_t done = 0;
  for (const PhraseMatch& m : matches) {
    if (m.start < done || !stands_alone(text, m.start, m.end)) continue;
    TextEdit e{m.start, m.end, std::string(replacement)};
    if (attach) {
      e.start = attach_start(text, m.start, done);
      auto next = char_at(text, m.end);
      if (next && !is_space_char(*next) && !closes_or_punctuates(*next)) e.insert.push_back(' ');
    }
    done = m.end;
    edits.push_back(std::move(e));
  }
  return edits;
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

bool is_sentence_end(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

void apply_delete_last_sentence(std::string& text, const LoweredText& lowered,
                                std::string_view phrase) {
  if (lowered.text.find(lower_text(phrase)) == std::string::npos) return;
  // Only the phrase as stored goes; a capitalised one stays and its own
  // sentence counts as the last.
  std::string removed;
  std::size_t from = 0;
  for (std::size_t at; !phrase.empty() && (at = text.find(phrase, from)) != std::string::npos;
       from = at + phrase.size()) {
    removed.append(text, from, at - from);
  }
  removed.append(text, from);
  std::string_view rest = unicode::trim(removed);

  std::vector<std::size_t> ends;  // just after each sentence mark
  for (std::size_t i = 0; i < rest.size();) {
    unicode::Decoded d = decode_fast(rest, i);
    i += d.len;
    if (is_sentence_end(d.cp)) ends.push_back(i);
  }
  // Words after the last mark are an unterminated last sentence: it alone
  // goes. Otherwise the last terminated sentence goes.
  std::size_t keep = 0;
  const std::size_t last = ends.empty() ? 0 : ends.back();
  if (word_core_span(rest.substr(last)).end > 0) {
    keep = last;
  } else if (ends.size() >= 2) {
    keep = ends[ends.size() - 2];
  }
  text = std::string(unicode::trim(rest.substr(0, keep)));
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

std::string replace_phrase(std::string_view text, std::string_view phrase,
                           std::string_view replacement) {
  return apply_edits(text, plan_replacements(text, find_phrase_matches(text, phrase), replacement,
                                             /*attach=*/false));
}

VoiceCommandResult apply_voice_commands(std::string_view text,
                                        std::span<const VoiceCommand> commands,
                                        bool manual_punctuation) {
  VoiceCommandResult result{std::string(text), std::nullopt};
  std::string& t = result.text;
  LoweredCache cache;
  auto matches = [&](std::string_view phrase) { return matches_in(cache.of(t), phrase); };
  auto replace = [&](std::string_view phrase, std::string_view with, bool attach) {
    if (phrase.empty()) return;
    std::vector<TextEdit> edits = plan_replacements(t, matches(phrase), with, attach);
    if (edits.empty()) return;
    t = apply_edits(t, edits);
    cache.edited(t, edits);
  };

  for (const VoiceCommand& c : commands) {
    for (const std::string& phrase : c.phrases) {
      if (c.action == VoiceAction::AllCaps) apply_all_caps(t, matches(phrase));
      if (c.action == VoiceAction::InsertSnippet) {
        apply_insert_snippet(t, matches(phrase), result.snippet);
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
          replace(phrase, "\n", false);
          break;
        case VoiceAction::NewParagraph:
          replace(phrase, "\n\n", false);
          break;
        case VoiceAction::Insert:
          if (manual_punctuation) replace(phrase, c->insert, attaches_to_word_before(c->insert));
          break;
        case VoiceAction::DeleteLastSentence:
          if (!phrase.empty()) apply_delete_last_sentence(t, cache.of(t), phrase);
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
