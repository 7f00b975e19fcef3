/*
 * Turns device audio into 16-bit speech samples in two halves. On the audio thread each callback
 * is mixed to mono, measured and appended under the lock; on the owner's side a take swaps the
 * samples out, then resamples, clamps and scales them. reset() fixes the cap and channel count
 * both halves depend on, so it comes before the stream starts.
 */
#include "app/audio/capture_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orlisk {

std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate) {
  const std::size_t n = samples.size();
  if (n == 0) return {};
  if (sample_rate == kTargetSampleRate) return {samples.begin(), samples.end()};
  const double step = static_cast<double>(sample_rate) / static_cast<double>(kTargetSampleRate);
  // Rounded up so that a partial last step still yields a sample: 100 samples at 48000 Hz have
  // step 3 and give 34.
  const auto m = static_cast<std::size_t>(std::ceil(static_cast<double>(n) / step));
  std::vector<float> out(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double p = static_cast<double>(i) * step;
    const auto k = static_cast<std::size_t>(std::floor(p));
    const float a = k < n ? samples[k] : 0.0f;
    // Past the last input sample the value is held. At 8000 Hz the step is 0.5, so {0, 1} becomes
    // {0, 0.5, 1, 1}.
    const float b = k + 1 < n ? samples[k + 1] : a;
    const auto t = static_cast<float>(p - static_cast<double>(k));
    out[i] = (b - a) * t + a;
  }
  return out;
}

std::vector<std::int16_t> to_pcm16(std::span<const float> samples) {
  std::vector<std::int16_t> out;
  out.reserve(samples.size());
  for (float x : samples) {
    // NaN compares false both ways: make it silence rather than garbage.
    const float c = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends in range: -1 gives -32767, and -32768 is never produced.
    out.push_back(static_cast<std::int16_t>(c * 32767.0f));
  }
  return out;
}

std::vector<float> mix_to_mono(std::span<const float> interleaved, std::uint16_t channels) {
  if (channels <= 1) return {interleaved.begin(), interleaved.end()};
  const std::size_t frames = interleaved.size() / channels;
  std::vector<float> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (std::uint16_t c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
    mono[f] = sum / static_cast<float>(channels);
  }
  return mono;
}

float rms_level(std::span<const float> mono) {
  if (mono.empty()) return 0.0f;
  double sum = 0.0;
  for (float x : mono) {
    // A NaN counts as silence, as in to_pcm16; it would poison the sum.
    if (!std::isnan(x)) sum += static_cast<double>(x) * x;
  }
  return std::min(static_cast<float>(std::sqrt(sum / static_cast<double>(mono.size()))), 1.0f);
}

void CaptureBuffer::reset(std::uint32_t sample_rate, std::uint16_t channels) {
  {
    std::lock_guard lock(mu_);
    samples_.clear();
    // clear() alone keeps the capacity, which after a long recording can be many megabytes.
    samples_.shrink_to_fit();
    // At 48000 Hz this is 28,800,000 mono samples.
    limit_ = std::size_t{sample_rate} * kMaxRecordingSeconds;
  }
  channels_.store(channels == 0 ? 1 : channels);
  set_level(0.0f);
}

void CaptureBuffer::on_input_f32(std::span<const float> interleaved) {
  append_mono(mix_to_mono(interleaved, channels_.load()));
}

void CaptureBuffer::test_on_input_i16(std::span<const std::int16_t> interleaved) {
  std::vector<float> f(interleaved.size());
  std::ranges::transform(interleaved, f.begin(),
                         [](std::int16_t s) { return static_cast<float>(s / 32767.0); });
  on_input_f32(f);
}

void CaptureBuffer::append_mono(std::vector<float> mono) {
  std::lock_guard lock(mu_);
  // Returns before set_level, so a full buffer also freezes the level shown.
  if (samples_.size() >= limit_) return;
  const std::size_t room = limit_ - samples_.size();
  samples_.insert(samples_.end(), mono.begin(),
                  mono.begin() + static_cast<std::ptrdiff_t>(std::min(room, mono.size())));
  // Measures the whole callback, including samples the cap has just cut off.
  if (!mono.empty()) set_level(rms_level(mono));
}

std::vector<std::int16_t> CaptureBuffer::take_samples(std::uint32_t sample_rate) {
  std::vector<float> taken;
  {
    std::lock_guard lock(mu_);
    taken.swap(samples_);
  }
  return to_pcm16(resample_to_16k(taken, sample_rate));
}

std::size_t CaptureBuffer::size() const {
  std::lock_guard lock(mu_);
  return samples_.size();
}

}  // namespace orlisk
