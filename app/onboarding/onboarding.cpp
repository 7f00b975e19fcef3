/*
 * Binds model status, model download and the microphone test to one ModelFiles and one event sink,
 * forwarding each call to the member that does the work.
 */
#include "app/onboarding/onboarding.h"

#include <utility>

#include "app/models/model_files.h"

namespace orlisk {
namespace {

MicTestOptions mic_options(MicTestOptions mic, std::shared_ptr<ModelFiles> files,
                           DetachedSpawner spawn) {
  // Overwrites whatever files and spawn the caller put in mic; its other settings pass through.
  mic.files = std::move(files);
  mic.spawn = std::move(spawn);
  return mic;
}

}  // namespace

// files_ is declared first, so it is set before downloads_ and tests_ copy it.
Onboarding::Onboarding(EventSink emit, OnboardingOptions options)
    : files_(model_files_or_default(std::move(options.files))),
      downloads_(emit, {.files = files_, .spawn = options.spawn}),
      tests_(emit, mic_options(std::move(options.mic), files_, options.spawn)) {}

ModelStatus Onboarding::get_model_status(AppState& state) {
  // Qualified because the member hides the free function of the same name.
  return orlisk::get_model_status(state, *files_);
}

void Onboarding::start_model_download(const std::shared_ptr<AppState>& state) {
  downloads_.start_model_download(state);
}

Status Onboarding::start_onboarding_test(const std::shared_ptr<AppState>& state,
                                         const std::shared_ptr<PauseFlag>& pause) {
  return tests_.start_onboarding_test(state, pause);
}

}  // namespace orlisk
