#include "app/postprocess/postprocessor.h"

#include <gtest/gtest.h>

#include "app/dictation/service_settings.h"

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
      // Both heard texts fit: the earlier pair wins, whichever way each
      // matches; equal heard texts give the first.
      {{{"гитхаба", "X"}, {"гитхаб", "GitHub"}}, "гитхаба", "X"},
      {{{"гитхаб", "GitHub"}, {"гитхаба", "X"}}, "гитхаба", "GitHubа"},
      {{{"jumping", "leaping"}, {"jump", "JUMP"}}, "jumps", "leaping"},
      {{{"jump", "JUMP"}, {"jumping", "leaping"}}, "jumps", "JUMPs"},
      {{{"гит", "A"}, {"гит", "B"}}, "гиту", "Aу"},
      // "гит" does not fit "гитхаб" or "гитара": "хаб" and "ара" are no endings.
      {{{"гит", "Git"}, {"гитхаб", "GitHub"}}, "гитхаб", "GitHub"},
      {{{"гит", "A"}}, "гитара", "гитара"},
      {{{"гитхаб", "GitHub"}}, "...", "..."},
      {{{"  ", "x"}}, "слово", "слово"},
      // A capital whose lower case is longer in bytes (İ -> i̇) never breaks
      // the split of the rest of the word.
      {{{"i̇stanbul", "Istanbul"}}, "İstanbul's", "Istanbul's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Postprocessor pp;
    pp.set_dictionary(ReplacementDictionary::build(c.pairs));
    EXPECT_EQ(pp.replace_token(c.word), c.want);
  }
}

// A dictionary word matches a word that is the heard text with an
// inflection ending of its language, never the beginning of another word.
TEST(PostprocessorTest, DictionaryNeverReplacesPartOfAnotherWord) {
  const std::vector<ReplacementPair> demo = {
      {"орлиск", "Орлиск"}, {"телеграм", "Telegram"}, {"гитхаб", "GitHub"},
      {"ютуб", "YouTube"},  {"вью", "Vue"},           {"github", "GitHub"},
      {"cat", "Cat"}};
  struct Case {
    std::string word;
    std::string want;
  };
  const Case cases[] = {
      // Other words that begin like a heard text.
      {"вьюга", "вьюга"},
      {"Вьюга.", "Вьюга."},
      {"вьюгой", "вьюгой"},
      {"вьюн", "вьюн"},
      {"телеграмма", "телеграмма"},
      {"Телеграммой", "Телеграммой"},
      {"телеграмме,", "телеграмме,"},
      {"телеграммами", "телеграммами"},
      {"ютубер", "ютубер"},
      {"Вьюнок", "Вьюнок"},
      {"вьюшку", "вьюшку"},
      {"Вьючное", "Вьючное"},
      {"вьюха", "вьюха"},
      {"Гитхабовский", "Гитхабовский"},
      {"телеграмовский", "телеграмовский"},
      {"интервью", "интервью"},
      {"githubber", "githubber"},
      {"category", "category"},
      {"Cathedral", "Cathedral"},
      // The heard word with its endings.
      {"вью", "Vue"},
      {"Вью-компонент", "Vue-компонент"},
      {"телеграмом", "Telegramом"},
      {"телеграме", "Telegramе"},
      {"гитхаба", "GitHubа"},
      {"гитхабе-то", "GitHubе-то"},
      {"орлиском", "Орлиском"},
      {"ютубе", "YouTubeе"},
      {"githubs", "GitHubs"},
      {"GitHub's", "GitHub's"},
      {"cats", "Cats"},
  };
  Postprocessor pp;
  pp.set_dictionary(ReplacementDictionary::build(demo));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(pp.replace_token(c.word), c.want);
  }
  pp.set_switches({true, true, true});
  EXPECT_EQ(pp.postprocess_text("Ночью была вьюга."), "Ночью была вьюга.");
  EXPECT_EQ(pp.postprocess_text("Пришла телеграмма"), "Пришла телеграмма");
}

TEST(PostprocessorTest, StemKeyPicksTheStemmerByAlphabet) {
  Postprocessor pp;
  EXPECT_EQ(pp.stem_key("Jumping"), pp.stem_key("jumps"));
  EXPECT_EQ(pp.stem_key("ГИТХАБЕ"), pp.stem_key("гитхаба"));
  EXPECT_NE(pp.stem_key("ёж"), "");
}

TEST(PostprocessorTest, LoadReplacementsSkipsBlankHeardTexts) {
  Postprocessor pp;
  pp.set_dictionary(ReplacementDictionary::build({{"", "x"}, {" \t", "y"}, {" Гитхаб ", "GitHub"}}));
  ASSERT_EQ(pp.entries().size(), 1u);
  EXPECT_EQ(pp.entries()[0].heard_lower, " гитхаб ");
  EXPECT_EQ(pp.entries()[0].replacement, "GitHub");
}

// The dictionary is built once when the pairs change and then shared, not
// re-stemmed at every dictation (1.8 s more per dictation with a million
// pairs): a settings save keeps it, a snapshot and the post-processor use
// that same one.
TEST(PostprocessorTest, TheDictionaryIsBuiltOnceAndShared) {
  std::shared_ptr<const ReplacementDictionary> dict =
      ReplacementDictionary::build({{"гитхаб", "GitHub"}});
  SharedServiceSettings settings(build_service_settings(default_config(), dict));
  settings.apply(default_config());
  const ServiceSettings snapshot = settings.snapshot();
  EXPECT_EQ(snapshot.replacements, dict);
  Postprocessor pp;
  pp.set_dictionary(snapshot.replacements);
  EXPECT_EQ(&pp.entries(), &dict->entries());
  EXPECT_EQ(pp.replace_token("гитхабе"), "GitHubе");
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
  pp.set_dictionary(ReplacementDictionary::build({{"гитхаб", "GitHub"}}));
  EXPECT_EQ(pp.postprocess_text(" \n\t "), "");
  EXPECT_EQ(pp.postprocess_text(""), "");
}

TEST(PostprocessorTest, PostprocessTextRunsTheRulesInOrder) {
  struct Case {
    const char* name;
    PostprocessSwitches switches;
    std::vector<ReplacementPair> pairs;
    std::string text;
    std::string want;
  };
  const PostprocessSwitches all{true, true, true};
  const PostprocessSwitches none{};
  const std::vector<Case> cases = {
      {"nothing on", none, {}, "  раз\nдва  ", "раз\nдва"},
      {"fillers", {.remove_fillers = true}, {}, "Ну, это, типа, нормально.", "это нормально."},
      {"all", all, {}, "Ну, в общем, да", "Да"},
      {"yo and capitals", all, {}, "все пришел. еще раз", "Все пришёл. Ещё раз"},
      {"dictionary then capitals", all, {{"гитхаб", "GitHub"}}, "гитхаба нет. гитхаб есть",
       "GitHubа нет. GitHub есть"},
      {"capitals only where the profile allows", {.remove_fillers = true, .restore_yo = true},
       {}, "еще. да", "ещё. да"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Postprocessor pp;
    pp.set_switches(c.switches);
    pp.set_dictionary(ReplacementDictionary::build(c.pairs));
    EXPECT_EQ(pp.postprocess_text(c.text), c.want);
  }
}

// Filler removal, the dictionary and ё restoration work line by line, so
// that the spoken line break and paragraph survive the default settings.
TEST(PostprocessorTest, LineBreaksSurviveEveryRule) {
  struct Case {
    const char* name;
    PostprocessSwitches switches;
    std::vector<ReplacementPair> pairs;
    std::string text;
    std::string want;
  };
  const PostprocessSwitches all{true, true, true};
  const std::vector<Case> cases = {
      {"fillers", {.remove_fillers = true}, {}, "раз\nдва", "раз\nдва"},
      {"yo", {.restore_yo = true}, {}, "раз\nдва", "раз\nдва"},
      {"dictionary", {}, {{"x", "y"}}, "раз\nдва", "раз\nдва"},
      {"paragraph", all, {{"гитхаб", "GitHub"}}, "гитхаб это тест\n\nвторой",
       "GitHub это тест\n\nвторой"},
      {"filler alone on a line", all, {}, "первое\nну\nтретье", "Первое\n\nтретье"},
      {"snippet body", all, {}, "Иван  Петров\n  ул. Ленина, 1", "Иван Петров\nул. Ленина, 1"},
      {"sentence across a line", all, {}, "конец.\nначало", "Конец.\nНачало"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Postprocessor pp;
    pp.set_switches(c.switches);
    pp.set_dictionary(ReplacementDictionary::build(c.pairs));
    EXPECT_EQ(pp.postprocess_text(c.text), c.want);
  }
}

}  // namespace
}  // namespace orlisk
