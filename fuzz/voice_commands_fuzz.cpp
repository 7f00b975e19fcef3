// Spoken commands over arbitrary text, manual punctuation on and off, marks
// spaced as in prose and as said. Checks
// that valid UTF-8 stays valid, that a snippet name is never blank, and
// that no word is lost but the command phrases' own where they stand as
// words of their own, not inside a file name, a path, an address or a
// handle (a deleted sentence and a snippet name replaced by another aside;
// fuzz/kept_words.h).
#include "core/unicode.h"
#include "core/voice_commands.h"
#include "fuzz/kept_words.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto table = orlisk::voice_command_table();
  static const std::vector<std::string_view> phrases = [] {
    std::vector<std::string_view> out;
    for (const orlisk::VoiceCommand& c : table) {
      for (const std::string& p : c.phrases) out.push_back(p);
    }
    return out;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = orlisk::unicode::is_valid_utf8(text);
  const std::string lowered = valid ? orlisk::unicode::to_lower(text) : std::string();
  const bool deletes = lowered.find("scratch") != std::string::npos ||
                       lowered.find("зачеркни") != std::string::npos;
  // A snippet asked for in both languages: the English phrase's name replaces
  // the one the Russian phrase found, so the words of that name go with it.
  const bool two_snippets = lowered.find("insert snippet") != std::string::npos &&
                            lowered.find("вставь сниппет") != std::string::npos;
  for (bool manual : {false, true}) {
    for (auto spacing : {orlisk::MarkSpacing::Prose, orlisk::MarkSpacing::AsSaid}) {
      orlisk::VoiceCommandResult r = orlisk::apply_voice_commands(text, table, manual, spacing);
      if (valid && !orlisk::unicode::is_valid_utf8(r.text)) std::abort();
      if (r.snippet && orlisk::unicode::is_blank(*r.snippet)) std::abort();
      if (valid && !deletes && !two_snippets &&
          !orlisk::fuzzing::lost_words(text, r.text + " " + r.snippet.value_or(""), phrases)
               .empty()) {
        std::abort();
      }
    }
  }
  // Matches agree with the plain reading of the rule: from every character,
  // extend a candidate until its lower-cased form is as long as the
  // lower-cased phrase, and compare. (Σ is left out: lower-cased alone, a
  // candidate has no neighbours to decide its final form.)
  if (size > 2 && size <= 96 && valid && text.find("\xCE\xA3") == std::string_view::npos) {
    std::string_view phrase = text.substr(0, orlisk::unicode::floor_char_boundary(text, 4));
    const std::string lp = orlisk::unicode::to_lower(phrase);
    std::vector<orlisk::PhraseMatch> expect;
    for (std::size_t i = 0; !lp.empty() && i < text.size();
         i += orlisk::unicode::decode_at(text, i).len) {
      std::size_t j = i;
      std::string cand;
      while (j < text.size() && cand.size() < lp.size()) {
        j += orlisk::unicode::decode_at(text, j).len;
        cand = orlisk::unicode::to_lower(text.substr(i, j - i));
      }
      if (cand == lp) expect.push_back({i, j});
    }
    if (orlisk::find_phrase_matches(text, phrase) != expect) std::abort();
  }
  return 0;
}
