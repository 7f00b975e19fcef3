// The events of the first-run back end (model download, microphone test)
// and the progress record the microphone step of the onboarding page shows.
//
// Events, all sent to every window:
//   "model-download-progress"  DownloadProgress (core/models/model_catalog.h)
//   "model-download-complete"  DownloadResult (model_setup.h)
//   "onboarding-test-progress" OnboardingTestProgress (below)
//   "onboarding-test-complete" OnboardingTestResult (mic_test.h)
//   "onboarding-test-error"    the error text as a JSON string
// A failed send is not a failure of the work that sent it.
//
// Thread rule: plain values and pure functions; an EventSink must accept
// calls from any thread (the program's sends through App::emit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlisk {

using EventSink = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

inline constexpr std::string_view kModelDownloadProgressEvent = "model-download-progress";
inline constexpr std::string_view kModelDownloadCompleteEvent = "model-download-complete";
inline constexpr std::string_view kTestProgressEvent = "onboarding-test-progress";
inline constexpr std::string_view kTestCompleteEvent = "onboarding-test-complete";
inline constexpr std::string_view kTestErrorEvent = "onboarding-test-error";

enum class TestPhase : std::uint8_t { Recording, LoadingModel, Transcribing };

// "recording", "loading_model" or "transcribing".
std::string_view wire_name(TestPhase phase);

struct OnboardingTestProgress {
  TestPhase phase = TestPhase::Recording;
  float level = 0.0f;               // the input level while recording, else 0
  std::uint32_t remaining_secs = 0;  // whole seconds of recording left, else 0
  std::string hint;                  // a text for the user
};

// {"phase","level","remaining_secs","hint"} in that order; a level that is
// not finite is written as null.
nlohmann::ordered_json to_json(const OnboardingTestProgress& p);

// Sends "onboarding-test-progress" with the record built from the values.
void emit_onboarding_progress(const EventSink& emit, TestPhase phase, float level,
                              std::uint32_t remaining_secs, std::string_view hint);

}  // namespace orlisk
