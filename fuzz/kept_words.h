// The property every text rule keeps: no word the user said is lost. Used
// by the text-rule fuzz targets and by the rules' property test.
//
// Words here are runs of word characters (with the marks that combine with
// their last letter), compared as keys that ignore what the rules may
// change: case (the key is the text lower-, upper- and lower-cased again,
// so "ẞ", "ß" and "SS" meet; combining marks, which case mapping may split
// off a letter, are left out) and ё against е. A rule may drop only the
// words of its listed phrases, and those only where they stand as words of
// their own: a word that is part of a file name, a path, an address or a
// handle ("dash.txt", "github.com/plotly/dash", "@dash_dev", "10:30") is
// kept whatever it is. Such a word has one of / \ @ _ right before or after
// it, or a "." or ":" between it and another word character.
//
//   lost_words("Он, типа, придёт.", "Он придёт.", {"типа"}).empty()
//   lost_words("Open dash.txt", "Open —.txt", {"dash"}) == {"dash"}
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

struct WordKey {
  std::string key;
  bool in_token = false;  // part of a file name, a path, an address or a handle
};

inline bool glues_token(char32_t c) {
  return c == U'/' || c == U'\\' || c == U'@' || c == U'_';
}
inline bool binds_token(char32_t c) { return c == U'.' || c == U':'; }

inline std::vector<WordKey> word_keys(std::string_view text) {
  // Case is folded over the whole text first: a case mapping may split a
  // letter into a letter and combining marks ("ΰ" -> "Ϋ́"), and the words
  // must be cut the same way on both sides.
  const std::u32string folded =
      unicode::to_u32(unicode::to_lower(unicode::to_upper(unicode::to_lower(text))));
  auto at = [&](std::size_t i) { return i < folded.size() ? folded[i] : U' '; };
  std::vector<WordKey> keys;
  std::u32string key;
  std::size_t first = 0;  // where the word's first and after its last word character are
  std::size_t last = 0;
  bool in_word = false;
  bool after_mark = false;
  auto flush = [&] {
    if (in_word) {
      const char32_t before = first > 0 ? folded[first - 1] : U' ';
      const bool joined =
          glues_token(before) || glues_token(at(last)) ||
          (binds_token(before) && first > 1 && unicode::is_word_char(folded[first - 2])) ||
          (binds_token(at(last)) && unicode::is_word_char(at(last + 1)));
      keys.push_back({unicode::from_u32(key), joined});
    }
    key.clear();
    in_word = false;
  };
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char32_t c = folded[i];
    if (unicode::is_word_char(c)) {
      // Not being a word character, a combining mark ends the word as the
      // rules see it: "i̇colon" is "i̇" and "colon".
      if (after_mark) flush();
      if (!in_word) first = i;
      key.push_back(c == U'ё' ? U'е' : c == U'ς' ? U'σ' : c);
      last = i + 1;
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
// twice must be there twice), leaving out the words of `phrases` that are
// not part of a token.
inline std::vector<std::string> lost_words(std::string_view input, std::string_view output,
                                           std::span<const std::string_view> phrases) {
  std::vector<std::string> allowed;
  for (std::string_view p : phrases) {
    for (WordKey& k : word_keys(p)) allowed.push_back(std::move(k.key));
  }
  std::vector<std::string> have;
  for (WordKey& k : word_keys(output)) have.push_back(std::move(k.key));
  std::sort(have.begin(), have.end());
  std::vector<std::string> lost;
  for (WordKey& k : word_keys(input)) {
    if (!k.in_token && std::find(allowed.begin(), allowed.end(), k.key) != allowed.end()) continue;
    auto it = std::lower_bound(have.begin(), have.end(), k.key);
    if (it != have.end() && *it == k.key) {
      have.erase(it);
    } else {
      lost.push_back(std::move(k.key));
    }
  }
  return lost;
}

}  // namespace orlisk::fuzzing
