/*
 * Checks which single words count as numbers in Russian and English, with one list that must be
 * accepted and one that must be refused.
 */
#include "core/number_words.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(NumberWords, CardinalsInEveryCase) {
  const char* numbers[] = {
      "ноль",     "один",       "одной",      "две",        "двух",       "трёх",
      "трех",     "четырьмя",   "пять",       "пяти",       "пятью",      "восемь",
      "восьми",   "восемью",    "десять",     "одиннадцать", "двенадцати", "двадцать",
      "тридцатью", "сорок",     "пятьдесят",  "пятидесяти", "семьдесят",  "восьмидесяти",
      "девяносто", "сто",       "двести",     "пятьсот",    "пятисот",    "двухсот",
      "трёхстах", "тысяча",     "тысячи",     "полтора",    "полутора",   "несколько",
      "zero",     "one",        "eight",      "twelve",     "twenty",     "ninety",
      "hundred",  "thousand",   "half",       "dozen",
  };
  for (const char* w : numbers) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(is_number_word(w));
  }
  // Near misses that a search for a number inside the word would wrongly accept: "опять" ends in
  // "пять", "often" in "ten", and "none" holds "one". Ordinals such as "пятый" and "eighth" are
  // refused too, as is the empty string.
  const char* words[] = {"восьмой", "пятый",  "опять", "высот", "семья", "сотня",
                         "дцать",   "десятка", "eighth", "none",  "often", ""};
  for (const char* w : words) {
    SCOPED_TRACE(w);
    EXPECT_FALSE(is_number_word(w));
  }
}

}  // namespace
}  // namespace orlisk
