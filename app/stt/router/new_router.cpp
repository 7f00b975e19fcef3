/*
 * Builds the speech router with its local and cloud engines, and adapts LocalStt to the engine
 * interface by plain forwarding. The adapter adds no state or locking, so blocking, errors and the
 * exit wait are those of LocalStt.
 */
#include "app/stt/router/new_router.h"

#include "app/platform/cpu.h"
#include "app/stt/local/local_stt.h"

namespace orlisk {

WhisperLocalEngine::WhisperLocalEngine(std::shared_ptr<LocalStt> stt) : stt_(std::move(stt)) {}

void WhisperLocalEngine::set_config(const SttConfig& config) { stt_->set_config(config); }

Status WhisperLocalEngine::ensure_model() { return stt_->ensure_model(); }

Result<Transcript> WhisperLocalEngine::transcribe_local(std::span<const std::int16_t> samples) {
  return stt_->transcribe_local(samples);
}

bool WhisperLocalEngine::model_loaded() const { return stt_->model_loaded(); }

bool WhisperLocalEngine::end_for_exit(std::chrono::milliseconds limit) {
  return stt_->end_for_exit(limit);
}

std::shared_ptr<SttRouter> new_router(const SttConfig& stt, std::optional<std::string> api_base_url,
                                      std::string cloud_model) {
  auto local = std::make_shared<WhisperLocalEngine>(std::make_shared<LocalStt>(stt));
  // The cloud client keeps this language hint for life, while the local engine can take a new one
  // through set_config.
  auto cloud = std::make_shared<CloudStt>(stt.language_hint, std::move(api_base_url),
                                          std::move(cloud_model));
  RouterOptions options;
  // LocalStt, built above without an avx2 option, asks the same function, so router and engine
  // start from one answer.
  options.avx2 = cpu_has_avx2();
  return std::make_shared<SttRouter>(std::move(local), std::move(cloud), stt, std::move(options));
}

}  // namespace orlisk
