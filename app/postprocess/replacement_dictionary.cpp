/*
 * Turns the pairs into lower-cased, stemmed entries once and then answers two lookups with
 * positions in pair order. build finishes the entries before it fills the indexes, because the
 * index keys are views into the entry strings. The prefix lookup asks is_inflected_rest whether
 * the text after a match still leaves the same word.
 */
#include "app/postprocess/replacement_dictionary.h"

#include <algorithm>
#include <iterator>

#include "app/postprocess/word_stemmer.h"
#include "core/unicode.h"

namespace orlisk {

// A rest of "-аккаунт" has an empty ending and passes; "га" is in neither list and fails.
bool is_inflected_rest(std::string_view rest) {
  std::string_view ending = rest.substr(0, rest.find('-'));
  if (ending.empty()) return true;
  auto in = [&](const auto& list) {
    return std::find(std::begin(list), std::end(list), ending) != std::end(list);
  };
  return has_russian_letter(ending) ? in(kRussianEndings) : in(kEnglishEndings);
}

std::shared_ptr<const ReplacementDictionary> ReplacementDictionary::build(
    const std::vector<ReplacementPair>& pairs) {
  std::shared_ptr<ReplacementDictionary> d(new ReplacementDictionary);
  WordStemmer stemmer;
  d->entries_.reserve(pairs.size());
  for (const auto& [heard, replacement] : pairs) {
    if (unicode::is_blank(heard)) continue;
    d->entries_.push_back({unicode::to_lower(heard), stemmer.stem_key(heard), replacement});
  }
  // No entry may be added from here on: growth of the vector could move the strings the keys point
  // into.
  d->by_heard_.reserve(d->entries_.size());
  d->by_stem_.reserve(d->entries_.size());
  for (std::size_t i = 0; i < d->entries_.size(); ++i) {
    const ReplacementEntry& e = d->entries_[i];
    // emplace keeps the first: the earlier pair wins.
    d->by_heard_.emplace(e.heard_lower, i);
    d->by_stem_.emplace(e.stem, i);
    d->longest_heard_ = std::max(d->longest_heard_, e.heard_lower.size());
  }
  return d;
}

std::optional<std::size_t> ReplacementDictionary::first_beginning(std::string_view lower) const {
  std::optional<std::size_t> first;
  const std::size_t longest = std::min(lower.size(), longest_heard_);
  // Every prefix, byte by byte, as a byte-wise "begins with" would try.
  for (std::size_t len = 1; len <= longest; ++len) {
    auto it = by_heard_.find(lower.substr(0, len));
    // The smallest position wins, not the longest prefix, so a short heard text from an early pair
    // beats a longer one from a later pair.
    if (it != by_heard_.end() && (!first || it->second < *first) &&
        is_inflected_rest(lower.substr(len))) {
      first = it->second;
    }
  }
  return first;
}

std::optional<std::size_t> ReplacementDictionary::first_with_stem(std::string_view stem) const {
  auto it = by_stem_.find(stem);
  if (it == by_stem_.end()) return std::nullopt;
  return it->second;
}

}  // namespace orlisk
