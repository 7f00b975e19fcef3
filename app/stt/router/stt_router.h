// The speech router: picks the recognition engine for each recording, falls
// back from one to the other, and learns the local engine's speed.
//
// With the cloud available (strict offline off, no quota refusal this UTC
// month, a usable base address and a personal token) the local engine goes
// first for recordings of at most 60 s on an AVX2 processor unless quality
// mode is on, and the cloud goes first otherwise:
//
//   avail AVX2 quality short | first | when it fails
//   no    yes  any     any   | local | local error
//   no    no   any     any   | none  | the AVX2 message
//   yes   yes  off     yes   | local | cloud; its error when it fails too
//   yes   yes  off     no    | cloud | local; then the cloud once more
//   yes   yes  on      any   | cloud | as the row above
//   yes   no   any     any   | cloud | the cloud error, local never tried
//
// A local run slower than twice the audio is retried in the cloud. Local
// runs of 4 s or more update the speed memo of the configured model size
// (0.3 new + 0.7 old). A quota refusal seen while the processor has AVX2
// keeps the cloud off for the rest of that UTC month (in memory only),
// unless the call ends with both engines failed: then the cloud's error is
// returned and the month is left unmarked.
//
//   auto router = new_router(config.stt, config.api_base_url, config.cloud_model);
//   Result<Transcript> t = router->route_transcription(samples, duration_ms);
//
// Thread rule: one per process, shared; every member may be called from any
// thread. The two switches are atomics; the month memo and the speed memo
// each have their own mutex, held only to read or write them: no lock is
// held while an engine runs, and none while the local engine is asked for
// anything, so a settings read never waits for a recognition or a model
// download.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "app/stt/cloud/cloud_stt.h"
#include "app/stt/local_engine.h"
#include "app/stt/transcript.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// The message when nothing can recognise speech on this processor.
extern const std::string_view kNoAvx2Message;

struct RouterOptions {
  // Whether the processor has AVX2; none: ask the processor.
  std::optional<bool> avx2;
  // The monotonic clock that times local runs.
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  // The wall clock whose UTC month keys the quota memo.
  std::function<std::chrono::system_clock::time_point()> utc_now;
};

class SttRouter {
 public:
  // Takes the switches from `stt`; both memos start empty. Never fails.
  SttRouter(std::shared_ptr<LocalEngine> local, std::shared_ptr<CloudStt> cloud,
            const SttConfig& stt, RouterOptions options = {});

  // Recognises one recording: `samples` trimmed and normalised, 16 kHz
  // mono; `duration_ms` the length before trimming. Fails with the error of
  // the engine asked last, or kNoAvx2Message when no engine can run.
  Result<Transcript> route_transcription(std::span<const std::int16_t> samples,
                                         std::uint64_t duration_ms);
  // Whether the cloud may be used now. Looks the token up on every call.
  bool cloud_available() const;
  // Replaces the cloud client's base address, then its model name. The
  // address is the one both recognition and the rewrite send to.
  void update_cloud_settings(std::optional<std::string> api_base_url, std::string cloud_model);
  // Queues `stt` for the local engine and takes its two switches at once.
  // The cloud client keeps the language hint it was built with.
  void apply_stt_config(const SttConfig& stt);
  // Every value present in `saved` overwrites the memo's slot.
  void seed_perf(const PerfRtf& saved);
  // A copy of the speed memo.
  PerfRtf perf_snapshot() const;
  // The model size of the last configuration given (the speed memo's slot).
  SttModelSize configured_model() const { return model_size_.load(); }

  // The engines, for the callers that use them directly (onboarding's
  // microphone test and model warm-up, streaming segments).
  LocalEngine& local() const { return *local_; }
  CloudStt& cloud() const { return *cloud_; }
  bool has_avx2() const { return avx2_; }

 private:
  std::string month_key() const;
  void remember_quota();
  void record_speed(std::chrono::nanoseconds elapsed, std::uint64_t duration_ms);

  // Constant after construction.
  const std::shared_ptr<LocalEngine> local_;
  const std::shared_ptr<CloudStt> cloud_;
  const RouterOptions options_;
  const bool avx2_;

  std::atomic<bool> strict_offline_;
  std::atomic<bool> quality_mode_;
  // The configured model size (the slot a speed measurement goes to), kept
  // here so the memo never asks the local engine while it is busy.
  std::atomic<SttModelSize> model_size_;

  mutable std::mutex month_mu_;
  std::optional<std::string> exhausted_month_;  // guarded by month_mu_
  mutable std::mutex perf_mu_;
  PerfRtf perf_rtf_;  // guarded by perf_mu_
};

}  // namespace orlisk
