// The property every text rule keeps: no word the user said is lost. Used
// by the text-rule fuzz targets and by the rules' property test.
//
// Words here are runs of word characters (and the marks that combine with
// them), compared as keys that ignore what the rules may change: case (the
// key is the upper-cased word lower-cased again, so "ß" and "SS" meet) and
// ё against е. A rule may drop only the words of its listed phrases.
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
  std::vector<std::string> keys;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    std::string key = unicode::to_lower(unicode::to_upper(run));
    for (std::size_t at; (at = key.find("ё")) != std::string::npos;) key.replace(at, 2, "е");
    keys.push_back(std::move(key));
    run.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    unicode::Decoded d = unicode::decode_at(text, i);
    const bool in_word = unicode::is_word_char(d.cp) || (!run.empty() && unicode::is_combining_mark(d.cp));
    if (in_word) {
      run.append(text.substr(i, d.len));
    } else {
      flush();
    }
    i += d.len;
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
