/*
 * Checks for the display and the programs a spoken test needs, and has espeak-ng write the speech
 * through a shell command.
 */
#include "support/speech_file.h"

#include <cstdlib>

#include "support/command.h"

namespace orlisk::test {

std::optional<std::string> speech_desktop_missing(const std::vector<std::string>& more) {
  std::vector<std::string> needed = more;
  needed.insert(needed.end(), {"espeak-ng", "paplay"});
  bool missing = !std::getenv("DISPLAY");
  std::string names;
  for (std::size_t i = 0; i < needed.size(); ++i) {
    missing = missing || !have_program(needed[i]);
    // Joins the names as a phrase: xdotool in more gives "xdotool, espeak-ng and paplay".
    names += (i == 0 ? "" : i + 1 == needed.size() ? " and " : ", ") + needed[i];
  }
  if (!missing) return std::nullopt;
  return "needs the test desktop (scripts/with-desktop) with " + names;
}

bool speak_to_file(const std::filesystem::path& wav, const std::string& text,
                   SpeechOptions options) {
  // Both the path and the text are quoted, since the shell would otherwise split or expand them.
  return run_command(std::string("espeak-ng ") + (options.ssml ? "-m " : "") + "-v ru -s " +
                     std::to_string(options.words_per_minute) + " -w " +
                     shell_quote(wav.string()) + " " + shell_quote(text))
      .has_value();
}

}  // namespace orlisk::test
