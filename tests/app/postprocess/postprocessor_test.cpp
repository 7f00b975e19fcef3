#include "app/postprocess/postprocessor.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

struct TokenCase {
  std::vector<ReplacementPair> pairs;
  std::string word;
  std::string want;
};

TEST(PostprocessorTest, ReplaceTokenMatchesByBeginningOrStem) {
  const std::vector<TokenCase> cases = {
      {{{"гитхаб", "GitHub"}}, "гитхаб", "GitHub"},
      {{{"гитхаб", "GitHub"}}, "Гитхабе,", "GitHubе,"},
      {{{"гитхаб", "GitHub"}}, "«гитхаба»", "«GitHubа»"},
      {{{"гитхаб", "GitHub"}}, "ГИТХАБЕ", "GitHubЕ"},
      {{{"jumping", "leaping"}}, "jumps", "leaping"},
      {{{"jumping", "leaping"}}, "Jumps.", "Leaping."},
      {{{"вью", "Vue"}}, "вью", "Vue"},
      {{{"как бы", "x"}}, "как", "как"},
      {{{" гитхаб", "GitHub"}}, "гитхаб", "гитхаб"},
      {{{"гитхаб ", "GitHub"}}, "гитхаб", "гитхаб"},
      {{{"блин", ""}}, "блин,", ","},
      {{{"гит", "Git"}, {"гитхаб", "GitHub"}}, "гитхаб", "Gitхаб"},
      {{{"гитхаб", "GitHub"}, {"гит", "Git"}}, "гитхаб", "GitHub"},
      {{{"гитхаб", "GitHub"}}, "...", "..."},
      {{{"  ", "x"}}, "слово", "слово"},
      // A capital whose lower case is longer in bytes (İ -> i̇) never breaks
      // the split of the rest of the word.
      {{{"i̇", "I"}}, "İstanbul", "Istanbul"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Postprocessor pp;
    pp.load_replacements(c.pairs);
    EXPECT_EQ(pp.replace_token(c.word), c.want);
  }
}

TEST(PostprocessorTest, StemKeyPicksTheStemmerByAlphabet) {
  Postprocessor pp;
  EXPECT_EQ(pp.stem_key("Jumping"), pp.stem_key("jumps"));
  EXPECT_EQ(pp.stem_key("ГИТХАБЕ"), pp.stem_key("гитхаба"));
  EXPECT_NE(pp.stem_key("ёж"), "");
}

TEST(PostprocessorTest, LoadReplacementsSkipsBlankHeardTexts) {
  Postprocessor pp;
  pp.load_replacements({{"", "x"}, {" \t", "y"}, {" Гитхаб ", "GitHub"}});
  ASSERT_EQ(pp.entries().size(), 1u);
  EXPECT_EQ(pp.entries()[0].heard_lower, " гитхаб ");
  EXPECT_EQ(pp.entries()[0].replacement, "GitHub");
}

TEST(PostprocessorTest, MatchLeadingCase) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"Слово", "vue", "Vue"},  {"слово", "vue", "vue"}, {"Word", "", ""},
      {"1abc", "x", "x"},       {"Édith", "éa", "Éa"},   {"Слово", "ßa", "SSa"},
  };
  for (const auto& [core, repl, want] : cases) {
    SCOPED_TRACE(core + " " + repl);
    EXPECT_EQ(match_leading_case(core, repl), want);
  }
}

TEST(PostprocessorTest, BlankTextGivesEmptyText) {
  Postprocessor pp;
  pp.set_switches({true, true, true});
  pp.load_replacements({{"гитхаб", "GitHub"}});
  EXPECT_EQ(pp.postprocess_text(" \n\t "), "");
  EXPECT_EQ(pp.postprocess_text(""), "");
}

}  // namespace
}  // namespace orlisk
