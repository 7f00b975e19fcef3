// The microphone step of first run: 3 s from the default microphone with
// the input level shown live, a check that something loud enough was
// heard, then one local recognition of it, on threads of their own.
//
//   MicTests tests(emit);
//   Status s = tests.start_onboarding_test(state, pause);   // returns at once
//   // later: "onboarding-test-complete" {text, duration_ms, mic_only}
//   //     or "onboarding-test-error" "<text>"
//
// While a test runs it holds the PauseFlag, so dictation leaves the
// microphone alone; at the end the flag returns to the setting `paused` (a
// pause the user chose stays). The model file is checked, and hashed the
// first time, with no lock held. Only one test runs at a time; a start meanwhile
// is refused with kTestRunningMessage.
//
// Recording: one "onboarding-test-progress" with the phase "recording",
// the input level and the whole seconds left every 80 ms. The recording,
// silence trimmed, must hold samples and an RMS of at least 0.006.
// Recognition runs on a second thread so the test can go on reporting and
// give up: after every 400 ms without an answer a progress event says
// whether the engine is loading its model or recognising (read from an
// atomic flag, never waiting for the engine), and 90 s after the
// recognition started the test accepts the microphone without it. A failed,
// blank, late or impossible (no AVX2) recognition still passes the test:
// the microphone works, and a fixed text says so. Without the configured
// model on disk (a first run that goes on with the cloud alone, its model
// download having failed) nothing is recognised: the test checks the
// microphone and ends with that same fixed text.
//
// Log target orlisk_lib::onboarding: info "onboarding mic test recorded"
// {rms, samples} and "onboarding mic test without a local model; accepting
// mic check"; warnings "onboarding STT failed; accepting mic check"
// {error} and "onboarding STT timed out; accepting mic check".
//
// Thread rule: start_onboarding_test on the command thread. The test
// thread owns the microphone and shared references to everything else; it
// and the recognition thread may outlive the MicTests and the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "app/onboarding/onboarding_events.h"
#include "app/platform/threads.h"
#include "core/error.h"

namespace orlisk {

class AppState;
class AudioSource;
class ModelFiles;
class PauseFlag;

// The texts of the test, shown to the user as they are.
inline constexpr std::string_view kModelNotReadyMessage = "модель ещё не загружена";
inline constexpr std::string_view kTestRunningMessage = "проверка микрофона уже идёт";
inline constexpr std::string_view kTestNotStartedMessage =
    "не удалось начать проверку микрофона: ";
inline constexpr std::string_view kRecordingHint = "Говорите в микрофон…";
inline constexpr std::string_view kLoadingModelHint = "Загрузка модели в память… подождите";
inline constexpr std::string_view kTranscribingHint =
    "Распознаём речь… (на слабом ПК это может занять минуту)";
inline constexpr std::string_view kNothingRecordedMessage =
    "микрофон не записал звук — проверьте устройство ввода в настройках звука";
inline constexpr std::string_view kTooQuietMessage =
    "микрофон слишком тихий — увеличьте громкость или выберите другое устройство ввода";
inline constexpr std::string_view kNoAvx2TestMessage =
    "Локальная модель недоступна на этом процессоре (нужен AVX2).";
inline constexpr std::string_view kMicWorksText = "Микрофон работает";
// Followed by the hotkey's label and ")".
inline constexpr std::string_view kMicOnlyTextPrefix =
    "Микрофон работает — распознавание проверите при диктовке (";
inline constexpr std::string_view kTestInterruptedMessage =
    "проверка микрофона прервалась из-за внутренней ошибки";

// The quietest recording accepted, as RMS of samples scaled by 1/32767.
inline constexpr float kQuietestRms = 0.006f;

// The payload of "onboarding-test-complete".
struct OnboardingTestResult {
  std::string text;
  std::uint64_t duration_ms = 0;  // trimmed samples / 16
  bool mic_only = false;          // text is one of the fixed texts

  bool operator==(const OnboardingTestResult&) const = default;
};

// {"text","duration_ms","mic_only"} in that order.
nlohmann::ordered_json to_json(const OnboardingTestResult& r);

// The RMS of 16-bit samples scaled by 1/32767, summed in double and kept
// as a 32-bit float; 0 for no samples.
float recording_rms(std::span<const std::int16_t> samples);

// The mic-only text naming the hotkey that starts dictation.
std::string mic_only_text(std::string_view hotkey_label);

struct MicTestOptions {
  // Opens the microphone; the default microphone when empty.
  std::function<std::unique_ptr<AudioSource>()> microphone;
  // Where the configured model's readiness is checked; default_model_files()
  // when empty.
  std::shared_ptr<ModelFiles> files;
  DetachedSpawner spawn = spawn_detached;
  std::uint32_t record_secs = 3;
  std::chrono::milliseconds progress_period{80};
  std::chrono::milliseconds answer_wait{400};
  std::chrono::milliseconds deadline{std::chrono::seconds(90)};
};

class MicTests {
 public:
  explicit MicTests(EventSink emit, MicTestOptions options = {});
  ~MicTests();
  MicTests(const MicTests&) = delete;
  MicTests& operator=(const MicTests&) = delete;

  // Starts a test. Errors: kModelNotReadyMessage before the speech engine
  // exists, kTestRunningMessage while another runs,
  // kTestNotStartedMessage and the reason when its thread cannot start;
  // the PauseFlag is then as it was.
  Status start_onboarding_test(const std::shared_ptr<AppState>& state,
                               const std::shared_ptr<PauseFlag>& pause);

  // Implementation details follow.
  struct Shared;

 private:
  const std::shared_ptr<Shared> shared_;
};

}  // namespace orlisk
