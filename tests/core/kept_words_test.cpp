// Property: no text rule loses a word of the user's. Over many texts built
// from ordinary words, fillers, command words, numbers, abbreviations,
// file names, addresses and handles, and the recogniser's marks, every word
// of the input that is not a listed filler or command phrase standing as a
// word of its own is still in the output.
#include "core/postprocess.h"
#include "core/transcript_filter.h"
#include "core/voice_commands.h"
#include "fuzz/kept_words.h"

#include <gtest/gtest.h>

#include <random>

namespace orlisk {
namespace {

// The engine's filler list.
constexpr std::array<std::string_view, 15> kFillers = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

// Phrases of several words, such as "как бы", "you know" or "new line", are listed as separate
// words, so they form only when random neighbours happen to meet. Words like "İstanbul", "straße"
// and "ΣΑΣ" are here because their case mapping changes length or depends on the neighbouring
// letters.
const char* const kWords[] = {
    "Привет", "мир",     "точка",   "зрения",   "моя",      "первый",  "первое", "абзац",
    "типа",   "короче",  "ну",      "в",        "общем",    "как",     "бы",     "мм",
    "ммм",    "ээ",      "5",       "10:30",    "2,5",      "like",    "you",    "know",
    "sort",   "of",      "kinda",   "um",       "uh",       "new",     "line",   "paragraph",
    "a",      "the",     "to",      "my",       "dash",     "colon",   "question", "mark",
    "запятая", "тире",   "двоеточие", "вопросительный", "знак", "с",   "новой",  "строки",
    "всё",    "заглавными", "вставь", "сниппет", "insert",   "snippet", "all",    "caps",
    "iPhone", "т.",      "д.",      "p.m.",     "e.g.",     "напр.",   "ёлка",   "еще",
    "Ой",     "Actually", "что",    "jazz",     "really",   "it's",    "Он",     "не",
    "придёт", "«да»",    "(see)",   "İstanbul", "straße",   "ΣΑΣ",     "отсчёта", "запятой",
    "вьюга",  "телеграмма", "i",    "эта",      "каждый",   "cancer",  "salt",   "над",
    // Tokens with command words and fillers inside.
    "dash.txt", "github.com/plotly/dash", "@dash_dev", "wiki/Colon", "dash_board.py",
    "~/точка/", "C:\\двоеточие", "точка.рф", "user@dash.io", "http://colon:8080",
    "@um",    "/ну",     "типа_",   "like.js",  "new_line", "абзац.md", "#тире",
    "192",    "168",     "3,5",     "восемь",   "«точка»",  "(dash)",   "точка?",
};
const char* const kMarks[] = {",", ".", "?", "!", "…", "...", ":", ";", "—", "-", "»", "\""};

std::string random_text(std::mt19937& rng) {
  // Gives an index from 0 to n - 1. n must be at least 1, because 0 - 1 would wrap round to the
  // largest size_t.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::size_t words = 1 + pick(18);
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (!out.empty()) out.push_back(' ');
    // About one word in ten gets a mark standing alone before it, which may also open the text.
    // The later one-in-three mark is attached to the word instead, so both "мир , точка" and "мир,
    // точка" turn up.
    if (pick(10) == 0) {
      out += kMarks[pick(std::size(kMarks))];
      out.push_back(' ');
    }
    std::string w = kWords[pick(std::size(kWords))];
    // One word in five gets its first character raised, as at a sentence start. The cut uses the
    // decoded length of that character, since a Cyrillic letter takes two bytes and cutting after
    // one would leave invalid UTF-8.
    if (pick(5) == 0) w = unicode::to_upper(w.substr(0, unicode::decode_at(w, 0).len)) + w.substr(unicode::decode_at(w, 0).len);
    out += w;
    if (pick(3) == 0) out += kMarks[pick(std::size(kMarks))];
  }
  return out;
}

std::vector<std::string_view> command_phrases() {
  // Static because the returned views point into the strings of this table; with a local table
  // they would dangle once the function returned.
  static const auto table = voice_command_table();
  std::vector<std::string_view> phrases;
  for (const VoiceCommand& c : table) {
    for (const std::string& p : c.phrases) phrases.push_back(p);
  }
  return phrases;
}

// The result is empty when no word was lost, and otherwise a failed comparison with "" prints the
// lost words themselves.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w + " ";
  return out;
}

// Each random text goes through every rule separately, not through a chain, so a failure points at
// one rule and the traced input.
TEST(KeptWords, NoRuleLosesAWordOfTheUsers) {
  const auto table = voice_command_table();
  const std::vector<std::string_view> phrases = command_phrases();
  // The fixed seed makes a failing text come up again on the next run with the same standard
  // library.
  std::mt19937 rng(31);
  for (int n = 0; n < 4000; ++n) {
    const std::string text = random_text(rng);
    SCOPED_TRACE(text);
    // Only this rule may drop fillers. The four checks below pass an empty list, so there not a
    // single word may go, though its case, its ё or the marks around it may change.
    EXPECT_EQ(joined(fuzzing::lost_words(text, remove_fillers(text, kFillers), kFillers)), "");
    EXPECT_EQ(joined(fuzzing::lost_words(text, auto_capitalize(text), {})), "");
    EXPECT_EQ(joined(fuzzing::lost_words(text, restore_yo(text), {})), "");
    EXPECT_EQ(joined(fuzzing::lost_words(text, without_sentence_styling(text), {})), "");
    EXPECT_EQ(joined(fuzzing::lost_words(text, with_trailing_period(text), {})), "");
    // Deleting a sentence takes its words by design.
    const std::string lowered = unicode::to_lower(text);
    if (lowered.find("scratch") != std::string::npos ||
        lowered.find("зачеркни") != std::string::npos) {
      continue;
    }
    for (bool manual : {false, true}) {
      for (MarkSpacing spacing : {MarkSpacing::Prose, MarkSpacing::AsSaid}) {
        VoiceCommandResult r = apply_voice_commands(text, table, manual, spacing);
        // Words that a command moves out of the text and into the snippet field still count as
        // kept, so both parts are searched together.
        const std::string out = r.text + " " + r.snippet.value_or("");
        EXPECT_EQ(joined(fuzzing::lost_words(text, out, phrases)), "")
            << (manual ? "[manual]" : "") << (spacing == MarkSpacing::AsSaid ? "[as said]" : "");
      }
    }
  }
}

// Checks the checker: if lost_words missed losses, the random test above would pass whatever the
// rules did.
TEST(KeptWords, LostWordsCountsAndIgnoresCaseAndYo) {
  constexpr std::array<std::string_view, 1> filler = {"типа"};
  EXPECT_TRUE(fuzzing::lost_words("Он, типа, придёт.", "Он придёт.", filler).empty());
  EXPECT_TRUE(fuzzing::lost_words("ещё straße", "Еще STRASSE", {}).empty());
  // Words are counted, not just looked up: "да" stands twice in the input and once in the output,
  // so one "да" is reported although the word still occurs.
  EXPECT_EQ(fuzzing::lost_words("да да нет", "да нет", {}), std::vector<std::string>{"да"});
  EXPECT_EQ(fuzzing::lost_words("точка-в-точку", "", {}),
            (std::vector<std::string>{"точка", "в", "точку"}));
  // A listed word may go only where it stands as a word of its own.
  constexpr std::array<std::string_view, 1> dash = {"dash"};
  EXPECT_TRUE(fuzzing::lost_words("Wait dash what", "Wait — what", dash).empty());
  // In each pair "dash" was turned into a mark inside a file name, path, handle or address. Being
  // on the list does not excuse that, so it must be reported as lost.
  const std::pair<std::string_view, std::string_view> tokens[] = {
      {"Open dash.txt", "Open —.txt"},     {"github.com/plotly/dash.", "github.com/plotly/—."},
      {"@dash_dev", "@—_dev"},             {"dash_board", "—_board"},
      {"C:\\dash", "C:\\—"},           {"host:dash", "host:—"},
      {"dash:8080", "—:8080"},
  };
  for (auto [in, out] : tokens) {
    SCOPED_TRACE(in);
    EXPECT_EQ(fuzzing::lost_words(in, out, dash), std::vector<std::string>{"dash"});
  }
  // A full stop that merely ends the sentence does not make "dash" part of a token, unlike the dot
  // in "dash.txt".
  EXPECT_TRUE(fuzzing::lost_words("I have to dash.", "I have to —.", dash).empty());
}

}  // namespace
}  // namespace orlisk
