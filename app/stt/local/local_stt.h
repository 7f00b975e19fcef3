// The local speech engine: whisper.cpp on the processor.
//
// The model of the configured size is loaded on first use (its file fetched
// and verified through the model catalogue when missing), kept while in use,
// switched when the settings name another size, and freed by the
// `whisper-idle-unload` thread after more than 300 s without use (checked
// once a minute). One recognition runs at a time; a second caller waits.
//
//   LocalStt stt(config.stt);
//   auto t = stt.transcribe_local(samples);   // 16 kHz mono
//   if (!t) log(t.error().chain());
//
// Errors (outermost message; the cause, when any, below it in the chain):
//   "the local model needs a processor with AVX2"  (whisper.cpp is built
//                                 for AVX2; running it elsewhere would crash)
//   the ModelError text          the model file cannot be fetched or verified
//   "failed to load whisper context"  whisper.cpp cannot load the file
//   "whisper context not loaded"      unloaded between loading and the run
//   "failed to create whisper state"  whisper.cpp cannot make a run state
//   "whisper inference failed"        the run failed or hit its deadline
//   "whisper segment text"            a segment text is unreadable or not UTF-8
//   "the program is ending"           (below "whisper inference failed") after end_for_exit
// A failure leaves the engine usable; the next call tries again.
//
// Threads: owned by one creator (the router); every member may be called
// from any thread. set_config and configured_model never wait for a
// recognition. The idle thread shares the engine state and ends when the
// LocalStt is destroyed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "app/stt/local_engine.h"
#include "app/stt/transcript.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class ModelFiles;

struct LocalSttOptions {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Where model files come from; default_model_files() when empty.
  std::shared_ptr<ModelFiles> files;
  // The monotonic clock of last use, idle unload and the run deadline.
  Clock clock = [] { return std::chrono::steady_clock::now(); };
  // Whether the processor runs AVX2 code; asked of the processor when unset.
  std::optional<bool> avx2;
  std::chrono::seconds idle_limit{300};   // unused longer than this: unload
  std::chrono::seconds idle_period{60};   // how often the idle thread looks
};

// The router's LocalEngine in the program.
class LocalStt final : public LocalEngine {
 public:
  // Applies `config`, loads nothing, starts the idle thread (a failure to
  // start it is ignored: the model then stays loaded).
  explicit LocalStt(SttConfig config, LocalSttOptions options = {});
  ~LocalStt() override;
  LocalStt(const LocalStt&) = delete;
  LocalStt& operator=(const LocalStt&) = delete;

  // Queues a configuration for the next ensure_model; a later call replaces
  // one not yet applied. Never fails.
  void set_config(const SttConfig& config) override;

  // The model size of the queued configuration, else of the applied one.
  SttModelSize configured_model() const;

  // Applies a queued configuration and loads the model of the applied size,
  // downloading its file first when needed. Blocks for all of it.
  Status ensure_model() override;

  // Recognises 16 kHz mono samples. No samples: empty text, no language,
  // nothing loaded. Blocks for the whole recognition.
  Result<Transcript> transcribe_local(std::span<const std::int16_t> samples) override;

  // Whether a model is in memory; an atomic read that never waits for the
  // engine lock (a load or a recognition may hold it for minutes).
  bool model_loaded() const override;

  // Sets the engine ending (see LocalEngine); a load in progress is not
  // stopped but waited for within `limit` too. Recognitions asked for
  // afterwards fail with "the program is ending".
  bool end_for_exit(std::chrono::milliseconds limit) override;

  // Test hooks.
  // One pass of the idle thread's check, now.
  void test_idle_check();
  // The thread count of the last recognition (0 before the first).
  int test_last_thread_count() const;

  struct State;  // shared with the idle thread; defined in local_stt.cpp

 private:
  const std::shared_ptr<State> state_;

  // State below is protected by pending_mu_ (the pending-configuration lock).
  mutable std::mutex pending_mu_;
  std::optional<SttConfig> pending_;
  std::uint64_t pending_generation_ = 0;  // orders queued configurations
  SttModelSize applied_model_;
};

// Test hook for whole-program tests (a process-wide cell): at each check a
// running recognition makes for its time limit and the end of the program
// (before each encoder pass and after each step of whisper.cpp's
// computation), it first waits `pause`, or less once the program ends; the
// first such wait of a run is logged ("local recognition in a test's
// pause"). So a test can end the program while a run of the empty test
// model is surely in progress. 0, the shipped value, waits nothing. Any
// thread.
void test_set_local_check_pause(std::chrono::milliseconds pause);

}  // namespace orlisk
