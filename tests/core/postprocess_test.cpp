#include "core/postprocess.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

// The engine's filler list.
constexpr std::array<std::string_view, 15> kFillers = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

struct Case {
  std::string in, out;
};

TEST(RemoveFillers, DropsFillerWordsAndPhrases) {
  const Case cases[] = {
      {"Ну, это, типа, нормально.", "это, нормально."},
      // The commas that set a removed filler off go with it.
      {"Ну, в общем, да", "да"},
      {"Это был, в общем, хороший день", "Это был хороший день"},
      {"В общем, всё хорошо.", "всё хорошо."},
      {"Да, в общем.", "Да."},
      {"Всё хорошо в общем.", "Всё хорошо."},
      {"Ты придёшь, ну?", "Ты придёшь?"},
      {"Это хорошо, типа.", "Это хорошо."},
      {"So, you know, it works, sort of.", "So it works."},
      // Joined by a hyphen it is one word, no filler.
      {"В общем-то всё хорошо", "В общем-то всё хорошо"},
      {"Кое-как бы сделал", "Кое-как бы сделал"},
      {"как бы да, как бы нет", "да, как бы нет"},
      {"как быстро", "как быстро"},
      {"никак бы", "никак бы"},
      {"никак бы, как бы так", "никак бы, так"},  // search goes on past a rejected hit
      // "like" is a filler only where commas set it off.
      {"Like, I think it works…", "I think it works…"},
      {"It was, like, great.", "It was great."},
      {"Done. Like, really done.", "Done. really done."},
      {"I would like to go.", "I would like to go."},
      {"It looks like rain, like I said.", "It looks like rain, like I said."},
      {"I like it", "I like it"},
      {"They were like, wow", "They were like, wow"},
      // So is "sort of": "what sort of car" keeps it.
      {"What sort of car is it?", "What sort of car is it?"},
      {"I sort of agree.", "I sort of agree."},
      {"It was, sort of, fine.", "It was fine."},
      {"Sort of, yes.", "yes."},
      {"That sort of thing, sort of.", "That sort of thing."},
      // A lone comma that set a filler off goes with its space.
      {"Great. , like, wow", "Great. wow"},
      {"Да , ну?", "Да?"},
      {", ну.", ""},
      {"нууу", "нууу"},
      {"ммм... да", "да"},
      {"раз\nдва", "раз два"},
      {"You Know, ok", "ok"},
      {"— ну —", "— —"},
      {"", ""},
      // İ lower-cases to two characters; a hit inside it is no occurrence.
      {"İ в общем ẞ", "İ ẞ"},
      {"xİ you know", "xİ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remove_fillers(c.in, kFillers), c.out);
  }
}

TEST(RemoveFillers, MatchesAcrossLengthChangingCase) {
  // A filler that itself holds İ is found ignoring case: both sides lower to i̇.
  constexpr std::array<std::string_view, 1> fillers = {"aİ b"};
  EXPECT_EQ(remove_fillers("x AI\xCC\x87 B y", fillers), "x y");
  EXPECT_EQ(remove_fillers("x aİ b", fillers), "x");
  EXPECT_EQ(remove_fillers("x", fillers), "x");
}

TEST(RestoreYo, WritesYoBack) {
  const Case cases[] = {
      {"ЕЩЕ", "Ещё"},
      {"еще,", "ещё,"},
      {"«ее»", "«её»"},
      {"ещё", "ещё"},
      {"Ее-то", "Ее-то"},
      // "все" is "всё" as often as "все": it stays as recognised.
      {"Все люди пришли, все.", "Все люди пришли, все."},
      {"ВСЕ", "ВСЕ"},
      {"Все-таки", "Все-таки"},
      {"он ушел и пришел   еще", "он ушёл и пришёл ещё"},
      {"Ее свое твое нашел пошел", "Её своё твоё нашёл пошёл"},
      {"раз\nдва", "раз два"},
      {"   ", "   "},
      {"", ""},
      {"... еще!", "... ещё!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(restore_yo(c.in), c.out);
  }
}

TEST(AutoCapitalize, RaisesSentenceStarts) {
  const Case cases[] = {
      {"", ""},
      {"привет. как дела? хорошо…  да", "Привет. Как дела? Хорошо…  Да"},
      {"3.5 литра", "3.5 Литра"},
      {"конец.» начало", "Конец.» начало"},
      {"раз\nдва", "Раз\nдва"},
      {"«цитата» да! нет", "«Цитата» да! Нет"},
      {"straße. ßtraße", "Straße. SStraße"},  // ß upper-cases to SS
      {"ок.\nдальше", "Ок.\nДальше"},
      {"  x", "  X"},
      // Common abbreviations end no sentence.
      {"и т. д. и т. п. конец", "И т. д. и т. п. конец"},
      {"то есть т. е. так. см. ниже, др. тоже", "То есть т. е. так. См. ниже, др. тоже"},
      {"в 2020 г. было так. ок", "В 2020 г. было так. Ок"},
      {"use e.g. this, i.e. that, etc. and more", "Use e.g. this, i.e. that, etc. and more"},
      {"ask mr. smith or dr. who. then go", "Ask mr. smith or dr. who. Then go"},
      {"т.д. и т.п. всё", "Т.д. и т.п. всё"},
      {"купил хлеб и т. д. Потом ушёл. ура", "Купил хлеб и т. д. Потом ушёл. Ура"},
      {"А. С. пушкин. да", "А. С. пушкин. Да"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

TEST(CleanupRules, OutputsStayValidUtf8) {
  const char* inputs[] = {"İ ну ẞ. ß как бы", "\u2028ну\u2029все", "ΣΑΣ. σας", "ǆ. ǆ"};
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    EXPECT_TRUE(unicode::is_valid_utf8(remove_fillers(in, kFillers)));
    EXPECT_TRUE(unicode::is_valid_utf8(restore_yo(in)));
    EXPECT_TRUE(unicode::is_valid_utf8(auto_capitalize(in)));
  }
}

}  // namespace
}  // namespace orlisk
