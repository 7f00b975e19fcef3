// The clean-up rules and the artefact filter over arbitrary text. Checks
// that valid UTF-8 stays valid, that the filter and filler removal never
// grow a text, that re-joined outputs hold no doubled or edge spaces, that
// sentence ends are ascending character boundaries, and that no rule loses
// a word that is not a listed filler standing as a word of its own (a filler
// inside a file name, a path, an address or a handle is kept too;
// fuzz/kept_words.h).
#include "fuzz/kept_words.h"
#include "core/postprocess.h"
#include "core/sentences.h"
#include "core/transcript_filter.h"
#include "core/unicode.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 15> kFillers = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

void check_joined(std::string_view s) {
  if (s.find("  ") != std::string_view::npos) std::abort();
  if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlisk;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = unicode::is_valid_utf8(text);

  std::string no_fillers = remove_fillers(text, kFillers);
  check_joined(no_fillers);
  if (no_fillers.size() > text.size()) std::abort();
  std::string yo = restore_yo(text);
  if (!unicode::is_blank(text)) check_joined(yo);
  std::string caps = auto_capitalize(text);
  std::string filtered = filter_transcript(text);
  if (filtered.size() > text.size()) std::abort();

  std::size_t last = 0;
  const std::vector<std::size_t> ends = sentence_ends(text);
  for (std::size_t end : ends) {
    if (end <= last || end > text.size()) std::abort();
    if (valid && !unicode::is_char_boundary(text, end)) std::abort();
    last = end;
  }
  // Looking back finds the same ends as looking forward.
  if (valid && size <= 160) {
    std::size_t next = 0, start = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      while (next < ends.size() && ends[next] <= pos) start = ends[next++];
      if (sentence_start(text, pos) != start) std::abort();
    }
  }

  if (valid) {
    for (const std::string* s : {&no_fillers, &yo, &caps, &filtered}) {
      if (!unicode::is_valid_utf8(*s)) std::abort();
    }
    if (!orlisk::fuzzing::lost_words(text, no_fillers, kFillers).empty()) std::abort();
    if (!orlisk::fuzzing::lost_words(text, caps, {}).empty()) std::abort();
    if (!orlisk::fuzzing::lost_words(text, yo, {}).empty()) std::abort();
    if (!orlisk::fuzzing::lost_words(text, with_trailing_period(text), {}).empty()) std::abort();
    if (!orlisk::fuzzing::lost_words(text, without_sentence_styling(text), {}).empty()) {
      std::abort();
    }
  }
  return 0;
}
