/*
 * Reduces a word to the key by which the replacement dictionary compares words. stem_key
 * lower-cases the word, picks a Snowball stemmer by its letters and copies the stem out.
 * Lower-casing has to come first, since has_russian_letter tests for small letters only.
 */
#include "app/postprocess/word_stemmer.h"

#include <libstemmer.h>

#include "core/unicode.h"

namespace orlisk {
namespace {

struct StemmerDeleter {
  void operator()(sb_stemmer* s) const { sb_stemmer_delete(s); }
};
using StemmerPtr = std::unique_ptr<sb_stemmer, StemmerDeleter>;

std::string stem_with(sb_stemmer* stemmer, const std::string& word) {
  if (stemmer == nullptr) return word;
  const sb_symbol* out = sb_stemmer_stem(
      stemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
  if (out == nullptr) return word;  // out of memory inside the stemmer
  // The stem lies in the stemmer's own buffer, which its next call may overwrite, so it is copied
  // here.
  return std::string(reinterpret_cast<const char*>(out),
                     static_cast<std::size_t>(sb_stemmer_length(stemmer)));
}

}  // namespace

bool has_russian_letter(std::string_view lower) {
  for (std::size_t i = 0; i < lower.size();) {
    unicode::Decoded d = unicode::decode_at(lower, i);
    // ё needs its own test because its code point lies outside the range а..я.
    if ((d.cp >= U'а' && d.cp <= U'я') || d.cp == U'ё') return true;
    i += d.len;
  }
  return false;
}

struct WordStemmer::Stemmers {
  StemmerPtr russian{sb_stemmer_new("russian", "UTF_8")};
  StemmerPtr english{sb_stemmer_new("english", "UTF_8")};
};

WordStemmer::WordStemmer() : stemmers_(std::make_unique<Stemmers>()) {}
// Defined where Stemmers is complete, as unique_ptr needs in order to delete it.
WordStemmer::~WordStemmer() = default;

std::string WordStemmer::stem_key(std::string_view word) {
  std::string lower = unicode::to_lower(word);
  sb_stemmer* s = has_russian_letter(lower) ? stemmers_->russian.get() : stemmers_->english.get();
  return stem_with(s, lower);
}

}  // namespace orlisk
