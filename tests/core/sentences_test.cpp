#include "core/sentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlisk {
namespace {

// The sentences of a text, as split at sentence_ends().
std::vector<std::string> sentences(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end : sentence_ends(text)) {
    out.emplace_back(text.substr(start, end - start));
    start = end;
  }
  if (start < text.size()) out.emplace_back(text.substr(start));
  return out;
}

TEST(SentenceEnds, SplitsRecogniserText) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", {}},
      {"Раз. Два! Три? Четыре… пять", {"Раз.", " Два!", " Три?", " Четыре…", " пять"}},
      {"Один. «Два.» Три", {"Один.", " «Два.»", " Три"}},
      {"Что?! Да...", {"Что?!", " Да..."}},
      // A closing quote or bracket after the mark belongs to the sentence.
      {"3.5 литра. конец.» начало", {"3.5 литра.", " конец.»", " начало"}},
      // Abbreviations go on unless a capital starts the next word.
      {"и т. д. и т. п. конец", {"и т. д. и т. п. конец"}},
      {"Хлеб и т. д. Потом ушёл", {"Хлеб и т. д.", " Потом ушёл"}},
      {"Это т. е. То", {"Это т. е. То"}},  // "т. е." never closes one
      {"В 2020 г. Потом", {"В 2020 г.", " Потом"}},
      {"Длина 5 см. Ширина 3 см.", {"Длина 5 см.", " Ширина 3 см."}},
      {"Ask Mr. Smith and Dr. Who. Then", {"Ask Mr. Smith and Dr. Who.", " Then"}},
      {"E.g. This, i.e. That, etc. And", {"E.g. This, i.e. That, etc.", " And"}},
      {"(т. д.) и так", {"(т. д.) и так"}},
      // Units, money and references go on before a lower-case word or a
      // number; "no." only before a number.
      {"Цена 300 р. наличными. Да", {"Цена 300 р. наличными.", " Да"}},
      {"Цена 300 р. Потом", {"Цена 300 р.", " Потом"}},
      {"See fig. 2 and no. 42. No. Stop", {"See fig. 2 and no. 42.", " No.", " Stop"}},
      {"I said no. it is late", {"I said no.", " it is late"}},
      // Initials.
      {"Редактор А. С. Синецкая. Да", {"Редактор А. С. Синецкая.", " Да"}},
      {"Это был я. Да", {"Это был я.", " Да"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sentences(c.text), c.parts);
    // Looking back from any position finds the same ends.
    std::vector<std::size_t> ends = sentence_ends(c.text);
    for (std::size_t pos = 0; pos <= c.text.size(); ++pos) {
      std::size_t want = 0;
      for (std::size_t end : ends) {
        if (end <= pos) want = end;
      }
      EXPECT_EQ(sentence_start(c.text, pos), want) << "at " << pos;
    }
  }
}

TEST(SentenceEnds, MarkMustBeFollowedByWhiteSpace) {
  const std::string s = "конец.» начало";
  EXPECT_FALSE(ends_sentence(s, s.find('.'), s.find('.') + 1));
  EXPECT_TRUE(ends_sentence(s, s.find('.'), s.find(' ')));
  EXPECT_TRUE(ends_sentence("да!", 4, 5));
  EXPECT_FALSE(ends_sentence("и т. д. и", 9, 10));
}

}  // namespace
}  // namespace orlisk
