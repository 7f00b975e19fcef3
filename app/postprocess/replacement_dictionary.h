// The replacement dictionary as the post-processor applies it: every pair's
// heard text lower-cased and stemmed once, when the pairs change, and two
// indexes that find the first entry whose heard text begins a word or whose
// stem is the word's. Dictation then costs a few lookups per word however
// large the dictionary is, instead of a stem per pair on every dictation.
//
//   auto dict = ReplacementDictionary::build({{"гитхаб", "GitHub"}});
//   postprocessor.set_dictionary(dict);  // shared, never copied
//
// Thread rule: immutable once built; shared by std::shared_ptr between the
// dictation service's settings and the post-processor, read from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orlisk {

// An ordered (heard, replacement) pair of the replacement dictionary.
using ReplacementPair = std::pair<std::string, std::string>;

// The inflection endings after which a word is still the heard word, lower
// case: Russian noun and adjective endings, English plural, possessive and
// verb endings. Anything after a hyphen is another part of a compound
// ("гитхаб-аккаунт").
inline constexpr std::string_view kRussianEndings[] = {
    "а",  "я",  "у",  "ю",  "е",  "и",  "ы",   "о",   "ом",  "ем",  "ём",  "ой",
    "ей", "ою", "ею", "ам", "ям", "ами", "ями", "ах",  "ях",  "ов",  "ев",  "ью",
    "ый", "ий", "ая", "яя", "ое", "ее", "ые",  "ие",  "ого", "его", "ому", "ему",
    "ым", "им", "ых", "их", "ую", "юю"};
inline constexpr std::string_view kEnglishEndings[] = {"s", "es", "'s", "\u2019s", "ed", "ing"};

// Whether `rest`, what follows a heard text in a lower-cased word, keeps
// the word the heard one: nothing, an inflection ending, or either before a
// hyphen.
bool is_inflected_rest(std::string_view rest);

// One dictionary entry derived from a pair.
struct ReplacementEntry {
  std::string heard_lower;  // heard text lower-cased, surrounding spaces kept
  std::string stem;         // stem_key of the heard text
  std::string replacement;  // as stored
};

class ReplacementDictionary {
 public:
  // The entries of the pairs in their order; a pair whose heard text is
  // blank gets none. Stems every heard text once (with a stemmer of its
  // own, so any thread may build).
  static std::shared_ptr<const ReplacementDictionary> build(
      const std::vector<ReplacementPair>& pairs);

  const std::vector<ReplacementEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  // The first entry (in pair order) whose heard_lower is a byte prefix of
  // `lower` followed there by an inflected rest (equal counts; "вью" is no
  // beginning of "вьюга"), and the first whose stem is `stem`.
  std::optional<std::size_t> first_beginning(std::string_view lower) const;
  std::optional<std::size_t> first_with_stem(std::string_view stem) const;

 private:
  ReplacementDictionary() = default;

  std::vector<ReplacementEntry> entries_;
  // Views into entries_, which never changes once built.
  std::unordered_map<std::string_view, std::size_t> by_heard_;
  std::unordered_map<std::string_view, std::size_t> by_stem_;
  std::size_t longest_heard_ = 0;
};

}  // namespace orlisk
