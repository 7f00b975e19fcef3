// Microphone capture for dictation: records the default input device while
// a dictation runs and hands the recording over as 16 kHz mono signed 16-bit
// samples, the one audio form the rest of the engine uses. Keeps the current
// input level for the overlay.
//
//   AudioCapture capture;
//   if (auto s = capture.start_capture(); !s) log the error;
//   ... capture.level() every pass, capture.take_samples() when streaming ...
//   std::vector<std::int16_t> pcm = capture.stop_capture();
//
// Thread rule: owned by one thread (the dictation loop, or the onboarding
// test's thread), which makes every call; the samples arrive on the audio
// library's thread into the shared CaptureBuffer. Destroying the capture
// stops the stream and waits for that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/error.h"

namespace orlisk {

class CaptureBuffer;
class PulseInput;

class AudioCapture {
 public:
  // No stream, empty buffer, level 0, sample rate 16000.
  AudioCapture();
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // Opens the default input device in its own rate (at most 2 channels) and
  // starts recording; a running recording is discarded first. Fails with
  // "no input audio device available", "failed to read input config: ..."
  // or "failed to start audio stream: ..."; then no stream is held.
  Status start_capture();

  // Stops the stream (waiting for the audio thread) and returns what was
  // recorded as 16 kHz mono; empty when nothing was. Cannot fail.
  std::vector<std::int16_t> stop_capture();

  // Takes what was recorded since the last take, as 16 kHz mono, leaving
  // the stream running.
  std::vector<std::int16_t> take_samples();

  // The latest callback's input level, 0 to 1.
  float level() const;
  // Whether a stream is open.
  bool capturing() const { return stream_ != nullptr; }
  // The rate of the samples in the buffer: the device rate of the latest
  // start, 16000 before.
  std::uint32_t sample_rate() const { return sample_rate_; }

 private:
  // Shared with the audio thread's callback.
  std::shared_ptr<CaptureBuffer> buffer_;
  // Owner thread only.
  std::unique_ptr<PulseInput> stream_;
  std::uint32_t sample_rate_ = 16000;
};

}  // namespace orlisk
