// The capture buffer: the microphone's samples between the audio thread that
// delivers them and the owner that takes them, and the sample rules on the
// way (mono mix, input level, the 600 s cap, 16 kHz resampling, 16-bit
// conversion).
//
// The audio thread calls on_input_f32 with one callback's
// interleaved samples; they are mixed to mono and kept at the device rate.
// The owner takes them with take_samples, which swaps the buffer out under
// the lock and resamples and converts outside it.
//
//   auto buf = std::make_shared<CaptureBuffer>();
//   buf->reset(48000, 2);
//   buf->on_input_f32(interleaved);          // audio thread
//   std::vector<int16_t> pcm = buf->take_samples(48000);  // owner
//
// Thread rule: CaptureBuffer may be shared between threads (it holds its own
// lock); the free functions are pure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace orlisk {

// Seconds of audio one recording may hold; the rest is dropped.
inline constexpr std::uint32_t kMaxRecordingSeconds = 600;
inline constexpr std::uint32_t kTargetSampleRate = 16000;

// Linear interpolation to 16 kHz (no filtering). A copy at 16 kHz; empty in,
// empty out.
std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate);

// Clamps to [-1, 1], scales by 32767 and rounds toward zero.
std::vector<std::int16_t> to_pcm16(std::span<const float> samples);

// Mean of each frame of `channels` interleaved samples; a trailing partial
// frame is dropped. One channel (or 0) passes the samples through.
std::vector<float> mix_to_mono(std::span<const float> interleaved, std::uint16_t channels);

// Root mean square, capped at 1, NaN samples counted as 0; 0 for no
// samples.
float rms_level(std::span<const float> mono);

class CaptureBuffer {
 public:
  // Empties the buffer, sets the level to 0 and fixes the device rate (the
  // cap is rate x 600 samples) and the channel count the callbacks mix.
  void reset(std::uint32_t sample_rate, std::uint16_t channels);

  // Audio-thread callbacks: mix to mono, append up to the cap, set the level
  // to this callback's RMS. A full buffer drops the samples and keeps the
  // level.
  void on_input_f32(std::span<const float> interleaved);
  // The same for 16-bit samples, each taken as s / 32767. The microphone is
  // opened for float samples, so only tests feed these.
  void test_on_input_i16(std::span<const std::int16_t> interleaved);

  // Everything buffered so far as 16 kHz signed 16-bit mono (the buffer is
  // left empty); `sample_rate` is the rate the samples were captured at.
  std::vector<std::int16_t> take_samples(std::uint32_t sample_rate);

  // The latest callback's input level, 0 to 1.
  float level() const { return level_.load(std::memory_order_relaxed); }
  void set_level(float v) { level_.store(v, std::memory_order_relaxed); }

  // Mono samples held now (at the device rate).
  std::size_t size() const;

 private:
  void append_mono(std::vector<float> mono);

  // Guarded by mu_.
  mutable std::mutex mu_;
  std::vector<float> samples_;
  std::size_t limit_ = std::size_t{kTargetSampleRate} * kMaxRecordingSeconds;

  // Set by reset() while no stream runs; read by the audio thread.
  std::atomic<std::uint16_t> channels_{1};

  // Written by the audio thread, read by the owner; a lone float needs no
  // lock of its own.
  std::atomic<float> level_{0.0f};
};

}  // namespace orlisk
