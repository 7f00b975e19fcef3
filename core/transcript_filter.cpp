#include "core/transcript_filter.h"

#include "core/control_chars.h"
#include "core/lowered_text.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace orlisk {
namespace {

using unicode::decode_at;

// Repetition runs: with at least this many pieces, fewer than a quarter
// distinct means the recogniser looped over silence or noise.
constexpr std::size_t kMinRepetitionPieces = 10;
constexpr double kMinDistinctRatio = 0.25;

template <std::size_t N>
bool contains_any(std::string_view haystack, const std::array<std::string_view, N>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return haystack.find(n) != std::string_view::npos; });
}

bool is_tag_word(std::string_view word) {
  return is_listed(kTranscriptTagWords, lower_text(word_core(word)));
}

// Whether the inside of a pair of brackets describes a sound: words only
// (letters and digits, joined by blanks, hyphens, apostrophes or "_"), one
// of them a tag word of either language: "Music playing", "upbeat music",
// "тихая музыка".
bool is_sound_description(std::string_view inside) {
  bool tag = false;
  std::size_t word = 0;
  auto end_word = [&](std::size_t at) {
    if (at > word) {
      std::string w = lower_text(inside.substr(word, at - word));
      tag = tag || is_listed(kTranscriptTagWords, w) || is_listed(kRussianTagWords, w);
    }
  };
  for (std::size_t i = 0; i < inside.size();) {
    auto d = decode_at(inside, i);
    if (is_space_char(d.cp) || d.cp == U'-') {
      end_word(i);
      word = i + d.len;
    } else if (!is_word_character(d.cp) && d.cp != U'\'' && d.cp != U'\u2019' && d.cp != U'_') {
      return false;
    }
    i += d.len;
  }
  end_word(inside.size());
  return tag;
}

// The length of the run of sentence and clause marks at byte `at`.
std::size_t marks_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && std::string_view(".,;:!?").find(text[end]) != std::string_view::npos) {
    ++end;
  }
  return end - at;
}

// Drops every sound description in square brackets or parentheses, and
// every other "[...]" span (an unclosed one runs to the end) that holds a
// tag. A blank left before a mark that followed the description goes
// ("Привет (музыка)." gives "Привет."), and so does the mark when no word
// stands before it ("(Music). Привет" gives "Привет").
std::string drop_tag_spans(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find_first_of("[(", i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const bool square = text[open] == '[';
    std::size_t close = text.find(square ? ']' : ')', open);
    if (close != std::string_view::npos &&
        is_sound_description(text.substr(open + 1, close - open - 1))) {
      i = close + 1;
      const std::size_t marks = marks_at(text, i);
      if (marks > 0) {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        // The description's own marks when no word of the text stands before it.
        if (out.empty() || marks_at(out, out.size() - 1) > 0) i += marks;
      }
      continue;
    }
    if (!square) {
      out.push_back('(');
      i = open + 1;
      continue;
    }
    std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
    std::string_view span = text.substr(open, end - open);
    if (!contains_any(lower_text(span), kTranscriptTags)) out.append(span);
    i = end;
  }
  return out;
}

// Whether brackets or parentheses stand at the word's ends: "(music)", "[Music".
bool is_bracketed(std::string_view word) {
  CoreSpan core = word_core_span(word);
  auto has_bracket = [](std::string_view part) {
    return part.find_first_of("()[]") != std::string_view::npos;
  };
  return has_bracket(word.substr(0, core.begin)) || has_bracket(word.substr(core.end));
}

// Tag words go where brackets mark them as a sound, or when they are all
// that was said, marks such as music notes around them aside ("♪ Music
// ♪"); "Turn down the music please" keeps its word.
std::string drop_tag_words(std::string_view text) {
  std::vector<std::string_view> words = split_words(text);
  auto no_word = [](std::string_view w) { return word_core(w).empty(); };
  if (std::all_of(words.begin(), words.end(),
                  [&](std::string_view w) { return no_word(w) || is_tag_word(w); }) &&
      !std::all_of(words.begin(), words.end(), no_word)) {
    return {};
  }
  std::string out;
  out.reserve(text.size());
  for (std::string_view word : words) {
    if (is_bracketed(word) && is_tag_word(word)) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

bool is_repetition_run(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  auto cut = [&](std::size_t end) {
    if (end > start) pieces.push_back(lower_text(text.substr(start, end - start)));
  };
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_at(text, i);
    if (is_space_char(d.cp) || d.cp == U'-' || d.cp == U'\u2014') {
      cut(i);
      start = i + d.len;
    }
    i += d.len;
  }
  cut(text.size());
  if (pieces.size() < kMinRepetitionPieces) return false;
  std::unordered_set<std::string> distinct(pieces.begin(), pieces.end());
  return static_cast<double>(distinct.size()) / static_cast<double>(pieces.size()) <
         kMinDistinctRatio;
}

bool is_closing_phrase(std::string_view lowered) {
  // Only non-word characters at the very ends go: "просмотр, друзья" stays.
  std::string normalised = join_words(word_core(lowered));
  return std::find(kClosingPhrases.begin(), kClosingPhrases.end(), normalised) !=
         kClosingPhrases.end();
}

// Whether every sentence of the text is a closing phrase ("Thanks for
// watching! Subtitles by the Amara.org community").
bool is_only_closing_phrases(std::string_view text) {
  std::vector<std::size_t> ends = sentence_ends(text);
  if (ends.empty() || ends.back() < text.size()) ends.push_back(text.size());
  std::size_t start = 0;
  bool any = false;
  for (std::size_t end : ends) {
    std::string_view sentence = unicode::trim(text.substr(start, end - start));
    start = end;
    if (sentence.empty()) continue;
    if (!is_closing_phrase(lower_text(sentence))) return false;
    any = true;
  }
  return any;
}

// Whether the text holds music notes and no word.
bool is_only_music(std::string_view text) {
  bool note = false;
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_at(text, i);
    if (is_word_character(d.cp)) return false;
    note = note || kMusicNotes.find(d.cp) != std::u32string_view::npos;
    i += d.len;
  }
  return note;
}

// The sentences of `text` without those that hold a credit; the user's own
// sentences around them stay.
std::string drop_credit_sentences(std::string_view text) {
  std::vector<std::size_t> ends = sentence_ends(text);
  if (ends.empty() || ends.back() < text.size()) ends.push_back(text.size());
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t end : ends) {
    std::string_view sentence = unicode::trim(text.substr(start, end - start));
    start = end;
    if (sentence.empty()) continue;
    std::string lowered = lower_text(sentence);
    if (contains_any(lowered, kCreditPhrases)) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(sentence);
  }
  return out;
}

}  // namespace

std::string filter_transcript(std::string_view text) {
  const std::string plain = strip_control_characters(text);
  std::string cleaned = drop_tag_words(drop_tag_spans(plain));
  if (is_repetition_run(cleaned) || is_only_music(cleaned)) return {};
  std::string kept = drop_credit_sentences(unicode::trim(cleaned));
  // Only a text that is nothing but closing phrases was never said.
  return is_only_closing_phrases(kept) ? std::string() : kept;
}

}  // namespace orlisk
