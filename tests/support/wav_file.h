// Reading 16-bit PCM WAV files in tests (such as ../shared/audio/jfk.wav).
// Walks the RIFF chunks, so extra chunks (LIST, fact) before `data` are
// skipped rather than read as samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orlisk::test {

struct WavPcm16 {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved when channels > 1
};

// The file's samples; none when it is missing or not 16-bit PCM WAV.
std::optional<WavPcm16> read_wav_pcm16(const std::filesystem::path& path);

}  // namespace orlisk::test
