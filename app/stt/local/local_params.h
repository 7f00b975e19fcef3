// The fixed rules of one local recognition: language and prompt by hint,
// thread count, deadline, decoding parameters and how segment texts join.
//
// Decoding is tuned for short dictations: greedy, no temperature fallback,
// and recordings under 30 s decoded as one segment without earlier text as
// context.
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <whisper.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace orlisk {

// Recordings of at least this many samples (30 s) decode with whisper.cpp's
// own context and segmentation defaults.
inline constexpr std::size_t kLongRecordingSamples = 480000;

// "en" for En; "ru" for Auto and Ru.
std::string_view language_code(LanguageHint hint);
// The decoder's initial prompt for the hint.
std::string_view initial_prompt(LanguageHint hint);

// The thread count: ORLISK_THREADS when it is a decimal integer above 0
// (an optional "+", digits only), else cores - 1 clamped to 2..8.
// `env` is the variable's value, or none when unset.
int whisper_thread_count(std::optional<std::string_view> env, unsigned cores);

// How long a recognition of `samples` may take: samples / 16000 * 25
// seconds, at least 45, truncated to whole seconds.
std::chrono::seconds recognition_budget(std::size_t samples);

// Greedy parameters for `samples` samples; the abort callbacks are left to
// the caller. The language and prompt point at static texts.
whisper_full_params local_full_params(std::size_t samples, LanguageHint hint, int threads);

// Segment texts joined in order: a space goes between two pieces unless the
// next one already begins with one (an empty piece also gets one).
std::string join_segments(const std::vector<std::string>& segments);

}  // namespace orlisk
