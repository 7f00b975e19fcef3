#include "core/number_words.h"

#include <algorithm>
#include <array>

namespace orlisk {
namespace {

// The forms of the numbers that follow no pattern below.
constexpr std::array<std::string_view, 99> kNumberForms = {
    // Russian.
    "ноль", "нуль", "ноля", "нуля", "нолю", "нулю", "нолём", "нулём", "нолем", "нулем",
    "один", "одна", "одно", "одни", "одного", "одной", "одному", "одним", "одном", "одну",
    "одних", "одними", "два", "две", "двух", "двум", "двумя", "три", "трёх", "трех",
    "трём", "трем", "тремя", "четыре", "четырёх", "четырех", "четырём", "четырем",
    "четырьмя", "сорок", "сорока", "девяносто", "девяноста", "сто", "ста", "двести",
    "триста", "четыреста", "тысяча", "тысячи", "тысяч", "тысячу", "тысячей", "тысячам",
    "тысячами", "тысячах", "полтора", "полторы", "полутора", "пара", "пары", "пару",
    "несколько", "нескольких", "нескольким", "несколькими",
    // English.
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
    "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
    "eighty", "ninety", "hundred", "thousand", "million", "half", "dozen"};

// The Russian numbers from five to ten end in "ь", "и" or "ью" after one
// of these stems ("пять", "пяти", "пятью"), and so do those from eleven to
// thirty after a stem in "дцат" ("двенадцати", "двадцать").
constexpr std::array<std::string_view, 7> kStems = {"пят",   "шест",  "сем",  "восем",
                                                    "восьм", "девят", "десят"};

// Tens and hundreds built on a smaller number: "пятьдесят", "пятидесяти",
// "пятьсот", "двухсот", "пятистам".
constexpr std::array<std::string_view, 5> kCompoundTails = {"десят", "сот", "стам", "стами",
                                                            "стах"};

bool ends_with(std::string_view word, std::string_view tail) {
  return word.size() > tail.size() && word.substr(word.size() - tail.size()) == tail;
}

bool is_stem(std::string_view stem) {
  constexpr std::string_view kTens = "десят";
  if (std::find(kStems.begin(), kStems.end(), stem) != kStems.end()) return true;
  if (ends_with(stem, "дцат")) return true;
  return ends_with(stem, kTens) && is_number_word(stem.substr(0, stem.size() - kTens.size()));
}

}  // namespace

bool is_number_word(std::string_view word) {
  if (std::find(kNumberForms.begin(), kNumberForms.end(), word) != kNumberForms.end()) return true;
  for (std::string_view ending : {"ью", "ь", "и"}) {
    if (ends_with(word, ending) && is_stem(word.substr(0, word.size() - ending.size()))) {
      return true;
    }
  }
  for (std::string_view tail : kCompoundTails) {
    if (ends_with(word, tail) && is_number_word(word.substr(0, word.size() - tail.size()))) {
      return true;
    }
  }
  return false;
}

}  // namespace orlisk
