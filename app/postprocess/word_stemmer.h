// The Snowball stem of a word, as the replacement dictionary compares words:
// lower-cased, then stemmed with the Russian stemmer when it holds a letter
// а..я or ё, with the English one otherwise.
//
//   WordStemmer stemmer;
//   stemmer.stem_key("Гитхабе") == stemmer.stem_key("гитхаба");
//
// Thread rule: one owner at a time (the Snowball stemmers keep state); make
// one per thread that stems.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orlisk {

// Whether a lower-cased word holds a letter а..я or ё: it is Russian then.
bool has_russian_letter(std::string_view lower);

class WordStemmer {
 public:
  // Never fails: a stemmer that cannot be created (out of memory) makes
  // stem_key return the lower-cased word itself.
  WordStemmer();
  ~WordStemmer();
  WordStemmer(const WordStemmer&) = delete;
  WordStemmer& operator=(const WordStemmer&) = delete;

  std::string stem_key(std::string_view word);

 private:
  struct Stemmers;
  std::unique_ptr<Stemmers> stemmers_;
};

}  // namespace orlisk
