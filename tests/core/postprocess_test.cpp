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
      {"Ну, в общем, да", ", да"},
      {"как бы да, как бы нет", "да, как бы нет"},
      {"как быстро", "как быстро"},
      {"никак бы", "никак бы"},
      {"никак бы, как бы так", "никак бы, так"},  // search goes on past a rejected hit
      {"I like it", "I it"},
      {"нууу", "нууу"},
      {"ммм... да", "да"},
      {"раз\nдва", "раз два"},
      {"You Know, ok", ", ok"},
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
      {"ВСЕ", "Всё"},
      {"все,", "всё,"},
      {"«все»", "«всё»"},
      {"всё", "всё"},
      {"Все-таки", "Все-таки"},
      {"он ушел и пришел   еще", "он ушёл и пришёл ещё"},
      {"Ее свое твое нашел пошел", "Её своё твоё нашёл пошёл"},
      {"раз\nдва", "раз два"},
      {"   ", "   "},
      {"", ""},
      {"... все!", "... всё!"},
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
