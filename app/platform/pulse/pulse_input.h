// The microphone through PulseAudio's client library: the default source of
// the sound server (or PULSE_SOURCE, as libpulse itself resolves it), its
// sample rate and channel count, and one recording stream of 32-bit float
// samples delivered to a callback on the library's own thread.
//
// libpulse is used directly rather than PortAudio: over ALSA's pulse plugin a
// PortAudio stream here delivered its first samples about 2 s after start,
// far beyond the 150 ms hold threshold; a native stream starts in tens of ms.
//
//   auto in = PulseInput::connect();            // owner thread
//   if (!in) return fail(in.error());
//   (*in)->start(on_samples, on_error);         // callbacks: audio thread
//   in->reset();                                // stops and joins it
//
// Thread rule: one owner thread calls connect, format, start and the
// destructor; the callbacks run on the library's mainloop thread, never
// after the destructor returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "core/error.h"

namespace orlisk {

struct InputFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;  // at most 2: more are mixed down by the server
};

class PulseInput {
 public:
  using DataFn = std::function<void(std::span<const float> interleaved)>;
  using ErrorFn = std::function<void(std::string_view error)>;

  // Connects and reads the default source's format. Fails with "no input
  // audio device available" (no server, no default source) or "failed to
  // read input config" over the server's error.
  static Result<std::unique_ptr<PulseInput>> connect();

  ~PulseInput();  // stops the stream and joins the library's thread
  PulseInput(const PulseInput&) = delete;
  PulseInput& operator=(const PulseInput&) = delete;

  InputFormat format() const;

  // Starts recording format() as interleaved float. Fails with "failed to
  // start audio stream" over the server's error; may be called once.
  Status start(DataFn on_data, ErrorFn on_error);

  // Implementation details follow.
  struct Impl;

 private:
  explicit PulseInput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk
