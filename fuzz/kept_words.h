// The property every text rule keeps: no word the user said is lost. Used
// by the text-rule fuzz targets and by the rules' property test.
//
// Words here are runs of word characters (with the marks that combine with
// their last letter), compared as keys that ignore what the rules may
// change: case (the key is the text lower-, upper- and lower-cased again,
// so "ẞ", "ß" and "SS" meet; combining marks, which case mapping may split
// off a letter, are left out) and ё against е. A rule may drop only the words of its listed phrases.
//
//   lost_words("Он, типа, придёт.", "Он придёт.", {"типа"}).empty()
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include "core/unicode.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk::fuzzing {

inline std::vector<std::string> word_keys(std::string_view text) {
  // Case is folded over the whole text first: a case mapping may split a
  // letter into a letter and combining marks ("ΰ" -> "Ϋ́"), and the words
  // must be cut the same way on both sides.
  const std::u32string folded =
      unicode::to_u32(unicode::to_lower(unicode::to_upper(unicode::to_lower(text))));
  std::vector<std::string> keys;
  std::u32string key;
  bool in_word = false;
  bool after_mark = false;
  auto flush = [&] {
    if (in_word) keys.push_back(unicode::from_u32(key));
    key.clear();
    in_word = false;
  };
  for (char32_t c : folded) {
    if (unicode::is_word_char(c)) {
      // Not being a word character, a combining mark ends the word as the
      // rules see it: "i̇colon" is "i̇" and "colon".
      if (after_mark) flush();
      key.push_back(c == U'ё' ? U'е' : c == U'ς' ? U'σ' : c);
      in_word = true;
      after_mark = false;
    } else if (in_word && unicode::is_combining_mark(c)) {
      after_mark = true;  // kept out of the key: case mapping adds and drops them
    } else {
      flush();
      after_mark = false;
    }
  }
  flush();
  return keys;
}

// The words of `input` that `output` no longer holds (counted: a word said
// twice must be there twice), leaving out the words of `phrases`.
inline std::vector<std::string> lost_words(std::string_view input, std::string_view output,
                                           std::span<const std::string_view> phrases) {
  std::vector<std::string> allowed;
  for (std::string_view p : phrases) {
    for (std::string& k : word_keys(p)) allowed.push_back(std::move(k));
  }
  std::vector<std::string> have = word_keys(output);
  std::sort(have.begin(), have.end());
  std::vector<std::string> lost;
  for (std::string& k : word_keys(input)) {
    if (std::find(allowed.begin(), allowed.end(), k) != allowed.end()) continue;
    auto it = std::lower_bound(have.begin(), have.end(), k);
    if (it != have.end() && *it == k) {
      have.erase(it);
    } else {
      lost.push_back(std::move(k));
    }
  }
  return lost;
}

}  // namespace orlisk::fuzzing
