// Numbers written as words: "восемь", "восьми", "двадцать", "eight".
//
// The clean-up rules ask whether the word before a short sound is a number,
// which makes the sound its unit ("сверло на восемь мм"). The Russian
// cardinals count in every case ("от пяти до восьми мм"), with "полтора",
// "пара" and "несколько"; the English ones from "zero" to "thousand", with
// "half" and "dozen".
//
//   is_number_word("восьми") == true
//   is_number_word("восьмой") == false   // an ordinal
//
// Thread rule: pure function, safe from any thread.
#pragma once

#include <string_view>

namespace orlisk {

// Whether `word` (lower case, no marks) is a cardinal number written in
// words.
bool is_number_word(std::string_view word);

}  // namespace orlisk
