// Audio conditioning of 16 kHz mono signed 16-bit recordings: frame
// energies, silence trimming and peak normalisation.
//
// A frame is kFrameSamples consecutive samples (32 ms) counted from the
// first sample, the last one possibly shorter; its energy is the RMS of the
// samples scaled by 1/32767 (full-scale square wave ~1.0, silence 0).
//
//   std::vector<std::int16_t> speech = trim_silence(recording);
//   normalize_peak(speech, kTargetPeakDbfs);
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orlisk {

inline constexpr std::size_t kFrameSamples = 512;
// The level the dictation pipeline raises quiet speech to.
inline constexpr float kTargetPeakDbfs = -3.0f;

// One energy per frame of frame_len samples (a frame_len of 0 counts as 1);
// empty for no samples.
std::vector<float> frame_energies(std::span<const std::int16_t> samples,
                                  std::size_t frame_len = kFrameSamples);

// The stretch from six frames before the first loud frame to six frames
// after the last one, as a copy; the whole recording when no frame is loud.
std::vector<std::int16_t> trim_silence(std::span<const std::int16_t> samples);

// Raises the peak to target_dbfs in place (gain at most 8); never makes a
// recording quieter and leaves silence alone.
void normalize_peak(std::span<std::int16_t> samples, float target_dbfs);

}  // namespace orlisk
