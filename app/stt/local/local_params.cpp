/*
 * Turns a recording's length, the language hint and the processor's core count into the settings
 * of one whisper.cpp run. Nothing here keeps state: the caller works out the thread count first
 * and passes it to local_full_params, applies the time budget itself, and joins the segment texts
 * after the run.
 */
#include "app/stt/local/local_params.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

namespace orlisk {

std::string_view language_code(LanguageHint hint) { return hint == LanguageHint::En ? "en" : "ru"; }

std::string_view initial_prompt(LanguageHint hint) {
  return hint == LanguageHint::En ? "Voice dictation in English." : "Диктовка на русском языке.";
}

int whisper_thread_count(std::optional<std::string_view> env, unsigned cores) {
  if (env) {
    std::string_view v = *env;
    if (v.starts_with('+')) v.remove_prefix(1);
    std::uint64_t n = 0;
    // from_chars takes no sign, spaces or base prefix: digits only.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Zero, trailing characters or a number too big for 64 bits fall through to the core count; a
    // value that parses but exceeds INT_MAX is capped.
    if (!v.empty() && ec == std::errc() && end == v.data() + v.size() && n > 0) {
      return static_cast<int>(std::min<std::uint64_t>(n, INT_MAX));
    }
  }
  // An unknown count of 0 must not wrap below zero: 0 or 1 cores give 2 threads, 6 give 5, 16 give
  // 8.
  unsigned spare = cores > 0 ? cores - 1 : 0;
  return static_cast<int>(std::clamp(spare, 2u, 8u));
}

std::chrono::seconds recognition_budget(std::size_t samples) {
  // The 45 s floor holds up to 28800 samples (1.8 s); 480000 samples get 750 s.
  double secs = static_cast<double>(samples) / 16000.0 * 25.0;
  return std::chrono::seconds(static_cast<long long>(std::max(secs, 45.0)));
}

whisper_full_params local_full_params(std::size_t samples, LanguageHint hint, int threads) {
  whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  p.greedy.best_of = 1;
  p.n_threads = threads;
  p.translate = false;
  p.print_special = false;
  p.print_progress = false;
  p.print_realtime = false;
  p.print_timestamps = false;
  if (samples < kLongRecordingSamples) {
    p.no_context = true;
    p.single_segment = true;
  }
  p.max_tokens = 224;
  p.suppress_blank = true;
  p.suppress_nst = true;
  p.temperature = 0.0f;
  p.temperature_inc = 0.0f;
  p.entropy_thold = 2.4f;
  p.logprob_thold = -1.0f;
  p.no_speech_thold = 0.55f;
  // whisper.cpp reads C strings, so both functions must keep returning whole literals, which end
  // in a null.
  p.language = language_code(hint).data();
  p.initial_prompt = initial_prompt(hint).data();
  return p;
}

std::string join_segments(const std::vector<std::string>& segments) {
  std::string text;
  for (const auto& s : segments) {
    // {"a", "", "b"} gives "a", two spaces, "b"; a leading empty piece adds nothing.
    if (!text.empty() && (s.empty() || s.front() != ' ')) text += ' ';
    text += s;
  }
  return text;
}

}  // namespace orlisk
