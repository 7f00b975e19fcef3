// Building the program's one speech router with its real engines: the
// whisper engine behind the router's LocalEngine view, and the cloud client.
//
//   auto router = new_router(config.stt, config.api_base_url, config.cloud_model);
//   router->seed_perf(config.perf_rtf);
//   router->cloud().set_cloud_prompt(config.stt_prompt);
//
// Thread rule: build once at start-up; the router is then shared.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/stt/local_engine.h"
#include "app/stt/router/stt_router.h"

namespace orlisk {

class LocalStt;

// LocalStt as the router's local engine.
class WhisperLocalEngine : public LocalEngine {
 public:
  explicit WhisperLocalEngine(std::shared_ptr<LocalStt> stt);
  void set_config(const SttConfig& config) override;
  Status ensure_model() override;
  Result<Transcript> transcribe_local(std::span<const std::int16_t> samples) override;
  bool model_loaded() const override;
  bool end_for_exit(std::chrono::milliseconds limit) override;
  // The engine itself, for its other callers (onboarding, warm-up).
  LocalStt& stt() const { return *stt_; }

 private:
  const std::shared_ptr<LocalStt> stt_;
};

// The router over a new LocalStt (which starts its idle-unload thread) and
// a new CloudStt with the language hint of `stt`. AVX2 is asked of the
// processor once. Never fails.
std::shared_ptr<SttRouter> new_router(const SttConfig& stt, std::optional<std::string> api_base_url,
                                      std::string cloud_model);

}  // namespace orlisk
