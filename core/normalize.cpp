/*
 * Prepares 16-bit recordings in two independent steps: cutting quiet stretches off both ends and
 * raising the level. trim_silence rates frames by their RMS energy from frame_energies and returns
 * a copy, while normalize_peak changes the samples in place.
 */
#include "core/normalize.h"

#include <algorithm>
#include <cmath>

namespace orlisk {
namespace {

// Frames kept around the speech so that soft onsets and endings survive.
constexpr std::size_t kPadFrames = 6;
constexpr float kThresholdFactor = 3.0f;
constexpr float kMinThreshold = 0.004f;
constexpr float kMaxGain = 8.0f;

}  // namespace

std::vector<float> frame_energies(std::span<const std::int16_t> samples, std::size_t frame_len) {
  // A zero length would divide by zero below and never advance the loop.
  if (frame_len == 0) frame_len = 1;
  std::vector<float> out;
  out.reserve((samples.size() + frame_len - 1) / frame_len);
  for (std::size_t start = 0; start < samples.size(); start += frame_len) {
    // The last frame may be shorter; dividing by its own length keeps its level comparable.
    std::size_t n = std::min(frame_len, samples.size() - start);
    double sum = 0.0;
    for (std::size_t i = start; i < start + n; ++i) {
      double s = static_cast<double>(samples[i]) / 32767.0;
      sum += s * s;
    }
    out.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(n))));
  }
  return out;
}

std::vector<std::int16_t> trim_silence(std::span<const std::int16_t> samples) {
  if (samples.empty()) return {};
  std::vector<float> energies = frame_energies(samples, kFrameSamples);
  const std::size_t n = energies.size();

  // The background level is a low percentile of the frame energies.
  std::vector<float> sorted = energies;
  std::sort(sorted.begin(), sorted.end());
  // With 25 frames this takes the third quietest. A background of 0.01 gives 0.03; one of 0.001
  // gives 0.003, raised to 0.004.
  const float threshold = std::max(sorted[n / 10] * kThresholdFactor, kMinThreshold);

  auto loud = [&](float e) { return e > threshold; };
  auto first = std::find_if(energies.begin(), energies.end(), loud);
  // With no loud frame the whole recording comes back, not an empty one.
  if (first == energies.end()) return {samples.begin(), samples.end()};
  auto last = std::find_if(energies.rbegin(), energies.rend(), loud);
  const std::size_t i = static_cast<std::size_t>(first - energies.begin());
  const std::size_t j = n - 1 - static_cast<std::size_t>(last - energies.rbegin());

  // The inner min stops the unsigned subtraction from wrapping: i = 4 gives 0.
  const std::size_t begin = (i - std::min(i, kPadFrames)) * kFrameSamples;
  const std::size_t end = std::min(samples.size(), (j + kPadFrames + 1) * kFrameSamples);
  return {samples.begin() + static_cast<std::ptrdiff_t>(begin),
          samples.begin() + static_cast<std::ptrdiff_t>(end)};
}

void normalize_peak(std::span<std::int16_t> samples, float target_dbfs) {
  if (samples.empty()) return;
  std::int32_t peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
  if (peak == 0) return;
  float gain = std::pow(10.0f, target_dbfs / 20.0f) * 32767.0f / static_cast<float>(peak);
  gain = std::min(gain, kMaxGain);
  // Only ever amplifies; a recording at or above the target stays as it is.
  if (gain <= 1.0f) return;
  for (std::int16_t& s : samples) {
    float scaled = std::round(static_cast<float>(s) * gain);  // halves away from zero
    // Clamping comes first because converting an out-of-range float to an integer is undefined.
    s = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
}

}  // namespace orlisk
