/*
 * Connects a device stream to the shared sample buffer. A start sizes the buffer to the device's
 * format and gives the stream a callback that fills it; taking or stopping drains it through the
 * conversion to 16 kHz. sample_rate_ must stay the rate of the buffered samples, because each take
 * resamples by it.
 */
#include "app/audio/audio_capture.h"

#include <string>
#include <utility>

#include "app/audio/capture_buffer.h"
#include "app/log/log.h"
#include "app/platform/pulse/pulse_input.h"

namespace orlisk {
namespace {
constexpr std::string_view kTarget = "orlisk_lib::audio";
}

AudioCapture::AudioCapture() : buffer_(std::make_shared<CaptureBuffer>()) {}

AudioCapture::~AudioCapture() { stream_.reset(); }

Status AudioCapture::start_capture() {
  if (stream_) (void)stop_capture();
  // Emptied before connecting, so a failed connect leaves no samples of the previous recording to
  // be taken.
  buffer_->reset(sample_rate_, 1);

  auto input = PulseInput::connect();
  if (!input) return fail(std::move(input).error());
  const InputFormat format = (*input)->format();
  sample_rate_ = format.sample_rate;
  // Has to precede start(): the callback mixes by this channel count.
  buffer_->reset(format.sample_rate, format.channels);

  // The callbacks own their own reference: the buffer outlives the stream
  // even when the capture is destroyed while the audio thread runs.
  std::shared_ptr<CaptureBuffer> buffer = buffer_;
  auto started = (*input)->start(
      [buffer](std::span<const float> samples) { buffer->on_input_f32(samples); },
      [](std::string_view error) {
        log::error(kTarget, "audio input stream error", {log::display("error", error)});
      });
  if (!started) return fail(std::move(started).error());  // the stream is dropped here
  stream_ = std::move(*input);
  log::info(kTarget, "audio capture started",
            {log::num("sample_rate", format.sample_rate), log::num("channels", format.channels)});
  return {};
}

std::vector<std::int16_t> AudioCapture::stop_capture() {
  stream_.reset();  // waits for the audio thread
  std::vector<std::int16_t> samples = buffer_->take_samples(sample_rate_);
  // Set after the stream has ended, or a late callback could overwrite the zero.
  buffer_->set_level(0.0f);
  // The samples are already at 16 kHz here: 24000 of them give 1500 ms.
  log::info(kTarget, "audio capture stopped",
            {log::num("samples", samples.size()),
             log::num("duration_ms", samples.size() * 1000 / kTargetSampleRate)});
  return samples;
}

std::vector<std::int16_t> AudioCapture::take_samples() {
  return buffer_->take_samples(sample_rate_);
}

float AudioCapture::level() const { return buffer_->level(); }

}  // namespace orlisk
