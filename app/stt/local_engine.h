// What the speech router needs of the local engine. The whisper engine
// stands behind it in the program; tests pass their own engine.
// Thread rule: implementations accept calls from any thread at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "app/stt/transcript.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class LocalEngine {
 public:
  virtual ~LocalEngine() = default;
  // Queues a configuration for the next use; never waits for a recognition.
  virtual void set_config(const SttConfig& config) = 0;
  // Loads the configured model (downloading it when missing). Fails with the
  // engine's reason.
  virtual Status ensure_model() = 0;
  // Recognises 16 kHz mono samples; a Transcript with source Local, or the
  // engine's error.
  virtual Result<Transcript> transcribe_local(std::span<const std::int16_t> samples) = 0;
  // Whether a model is in memory now. Never waits: a caller polling it
  // while a load or a recognition runs gets an answer at once.
  virtual bool model_loaded() const = 0;
  // For the end of the program: a running recognition stops at its next
  // check, later ones are refused, and the call waits at most `limit` for the
  // engine to come free. False when it did not; the engine's library must
  // then be assumed busy while the process ends. Every engine answers for
  // itself: one that only wraps another forwards the call, since a "done"
  // it did not check would let the process end under a running recognition.
  virtual bool end_for_exit(std::chrono::milliseconds limit) = 0;
};

}  // namespace orlisk
