// The post-processor: the user's clean-up switches and replacement dictionary
// applied to one dictated text, after the spoken commands.
//
//   Postprocessor pp;
//   pp.set_switches({.remove_fillers = true, .auto_capitalize = true});
//   pp.set_dictionary(ReplacementDictionary::build({{"гитхаб", "GitHub"}}));
//   std::string out = pp.postprocess_text("ну гитхабе лежит");  // "GitHubе лежит"
//
// Order: trim, filler removal, the replacement dictionary, ё restoration,
// capitals, trim. Filler removal, the dictionary and ё restoration re-join the
// words of each line with single spaces and keep the line breaks, so a spoken
// line break or paragraph survives the clean-up.
//
// Dictionary matching is by word beginning (the lower-cased word is the heard
// text followed by nothing or an inflection ending of its language, such as
// "гитхабе", "гитхабом", "githubs") or by Snowball stem (Russian when the word
// holds a Cyrillic letter, English otherwise); the earlier pair wins. A word
// that merely begins with the heard text is another word: with the pair
// (вью, Vue) "вьюга" stays, with (телеграм, Telegram) "телеграмма" stays. The
// dictionary is built
// (its heard texts stemmed) once per change of the pairs and shared
// (replacement_dictionary.h); a dictation stems only its own words.
//
// Thread rule: one owner at a time. The stemmers are not thread-safe, so the
// dictation pipeline keeps the post-processor behind a mutex of its own and
// holds it from setting the switches to the end of postprocess_text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/postprocess/replacement_dictionary.h"
#include "app/postprocess/word_stemmer.h"

namespace orlisk {

// The filler list handed to the filler-removal rule, in this order.
inline constexpr std::string_view kFillerWords[] = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

// The switches of the current dictation.
struct PostprocessSwitches {
  bool remove_fillers = false;
  bool auto_capitalize = false;
  bool restore_yo = false;
};

class Postprocessor {
 public:
  // Starts with an empty dictionary. Never fails (see WordStemmer).
  Postprocessor();

  void set_switches(PostprocessSwitches s) { switches_ = s; }
  const PostprocessSwitches& switches() const { return switches_; }

  // Uses a dictionary built elsewhere; null counts as empty.
  void set_dictionary(std::shared_ptr<const ReplacementDictionary> dictionary);
  const std::vector<ReplacementEntry>& entries() const { return dictionary_->entries(); }

  // The cleaned text; a blank text gives the empty text. Never fails.
  std::string postprocess_text(std::string_view text);

  // One word through the dictionary: the first matching entry replaces its
  // core, leading and trailing punctuation stay. Unmatched words come back
  // unchanged.
  std::string replace_token(std::string_view word);

  // Lower-cases the word and stems it (Russian stemmer when it holds а..я or
  // ё, English otherwise).
  std::string stem_key(std::string_view word) { return stemmer_.stem_key(word); }

 private:
  std::string replace_words_of_line(std::string_view line);

  std::shared_ptr<const ReplacementDictionary> dictionary_;  // never null
  WordStemmer stemmer_;
  PostprocessSwitches switches_;
};

// The replacement with its first character upper-cased when the core begins
// with an upper-case letter (A..Z, or U+00C0 and above with the Uppercase
// property); otherwise unchanged.
std::string match_leading_case(std::string_view core, std::string_view replacement);

}  // namespace orlisk
