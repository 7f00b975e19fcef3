// The parts of one cloud transcription request: the WAV file made from the
// samples, the language field and the vocabulary prompt.
//
// WAV layout (all numbers little-endian, n samples): "RIFF", 36 + 2n,
// "WAVE", "fmt ", 16, PCM 1, 1 channel, 16000 Hz, 32000 bytes/s, block
// align 2, 16 bits, "data", 2n, then the signed 16-bit samples.
// Thread rule: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// The largest file the service accepts: 25 MiB, about 819 s of audio.
inline constexpr std::size_t kMaxWavBytes = 26214400;
// The prompt's byte budget.
inline constexpr std::size_t kMaxPromptBytes = 850;

// The WAV file. Fails with "audio chunk <size> B exceeds 26214400 B limit"
// when it would be larger than kMaxWavBytes.
Result<std::string> encode_wav(std::span<const std::int16_t> samples);
// "ru" or "en"; nothing for auto.
std::optional<std::string> cloud_language(LanguageHint hint);
// The prompt of a request from the topic vocabulary; nothing when empty.
std::optional<std::string> cloud_prompt(LanguageHint hint, std::string_view vocabulary);
// Cuts a prompt longer than kMaxPromptBytes at its last comma (else its last
// space) before the budget when that lies past half of it, else at the
// budget on a character boundary, then trims it.
std::string cut_prompt(std::string_view prompt);

}  // namespace orlisk
