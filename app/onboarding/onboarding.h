// The first-run back end as the commands reach it: the configured model's
// status, its download and warm-up (model_setup.h), and the microphone test
// (mic_test.h), sharing one place for model files and one event sink.
//
//   Onboarding onboarding([app](auto event, const auto& payload) { app.emit(event, payload); });
//   ModelStatus s = onboarding.get_model_status(*state);
//   onboarding.start_model_download(state);
//   Status t = onboarding.start_onboarding_test(state, pause);
//
// Thread rule: every member may be called from any thread (the commands
// run on workers); the work itself runs on threads of its own.
#pragma once

#include <memory>

#include "app/onboarding/mic_test.h"
#include "app/onboarding/model_setup.h"
#include "app/onboarding/onboarding_events.h"
#include "app/platform/threads.h"

namespace orlisk {

struct OnboardingOptions {
  // Where model files are checked and fetched; default_model_files() when
  // empty.
  std::shared_ptr<ModelFiles> files;
  DetachedSpawner spawn = spawn_detached;
  // The microphone and the test's timing; its files and spawn are replaced
  // by the two above.
  MicTestOptions mic;
};

class Onboarding {
 public:
  explicit Onboarding(EventSink emit, OnboardingOptions options = {});

  // The reply of get_model_status. Never fails.
  ModelStatus get_model_status(AppState& state);
  // Starts (or joins) the download or warm-up of the configured model.
  void start_model_download(const std::shared_ptr<AppState>& state);
  // Starts the microphone test; the refusals of MicTests.
  Status start_onboarding_test(const std::shared_ptr<AppState>& state,
                               const std::shared_ptr<PauseFlag>& pause);

 private:
  const std::shared_ptr<ModelFiles> files_;
  ModelDownloads downloads_;
  MicTests tests_;
};

}  // namespace orlisk
