// Spoken commands over arbitrary text, manual punctuation on and off. Checks
// that valid UTF-8 stays valid and that a snippet name is never blank.
#include "core/commands.h"
#include "core/unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto table = orlisk::voice_command_table();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = orlisk::unicode::is_valid_utf8(text);
  for (bool manual : {false, true}) {
    orlisk::VoiceCommandResult r = orlisk::apply_voice_commands(text, table, manual);
    if (valid && !orlisk::unicode::is_valid_utf8(r.text)) std::abort();
    if (r.snippet && orlisk::unicode::is_blank(*r.snippet)) std::abort();
  }
  // Matches must lie on character boundaries of the original.
  if (size > 2 && valid) {
    std::string_view phrase = text.substr(0, orlisk::unicode::floor_char_boundary(text, 4));
    for (const auto& m : orlisk::find_phrase_matches(text, phrase)) {
      if (m.start > m.end || m.end > text.size() ||
          !orlisk::unicode::is_char_boundary(text, m.start) ||
          !orlisk::unicode::is_char_boundary(text, m.end)) {
        std::abort();
      }
    }
  }
  return 0;
}
