#include "app/onboarding/mic_test.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/dictation/engine_adapters.h"
#include "app/dictation/pause_flag.h"
#include "app/log/log.h"
#include "app/models/model_files.h"
#include "app/platform/one_shot.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "core/bindings.h"
#include "core/normalize.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kTarget = "orlisk_lib::onboarding";

// The recognition's answer, or why there is none (its display text).
using Answer = std::expected<Transcript, std::string>;

}  // namespace

struct MicTests::Shared {
  // Constant after construction.
  EventSink emit;
  MicTestOptions options;

  // State below is protected by mu.
  std::mutex mu;
  bool running = false;
};

namespace {

using Outcome = std::expected<OnboardingTestResult, std::string>;

// What one test works with; owned by its thread.
struct TestRun {
  std::shared_ptr<MicTests::Shared> shared;
  std::shared_ptr<AppState> state;
  std::shared_ptr<PauseFlag> pause;
  std::shared_ptr<SttRouter> router;
  std::string hotkey_label;
  // The configured model is on disk and intact. Without it (a first run
  // that went on with the cloud alone) the microphone is tested by itself.
  bool model_ready = false;
};

// Ends a test exactly once: the pause flag back to the setting, the test
// slot freed, then the page told. Destroyed without finish() (an internal
// failure unwinding the test thread), it still frees everything and tells
// the page the test broke off.
class TestEnd {
 public:
  explicit TestEnd(const TestRun& run) : run_(run) {}
  ~TestEnd() {
    if (!finished_) finish(Outcome(std::unexpected(std::string(kTestInterruptedMessage))));
  }
  TestEnd(const TestEnd&) = delete;
  TestEnd& operator=(const TestEnd&) = delete;

  void finish(const Outcome& outcome) {
    finished_ = true;
    // The flag falls back to the setting; a commit published since wins.
    const CommittedSettings now = run_.state->committed();
    run_.pause->hold(false);
    run_.pause->publish(now.config.paused, now.number);
    {
      std::lock_guard lock(run_.shared->mu);
      run_.shared->running = false;
    }
    if (outcome) {
      run_.shared->emit(kTestCompleteEvent, to_json(*outcome));
    } else {
      run_.shared->emit(kTestErrorEvent, nlohmann::ordered_json(outcome.error()));
    }
  }

 private:
  const TestRun& run_;
  bool finished_ = false;
};

Answer recognise(SttRouter& router, std::span<const std::int16_t> samples) {
  if (!router.has_avx2()) return std::unexpected(std::string(kNoAvx2TestMessage));
  Result<Transcript> t = router.local().transcribe_local(samples);
  if (!t) return std::unexpected(t.error().outermost());
  return std::move(*t);
}

// Records for the configured seconds, sending the level as it goes. The
// recording as 16 kHz mono, or the microphone's error text.
std::expected<std::vector<std::int16_t>, std::string> record(const TestRun& run, AudioSource& mic) {
  const MicTestOptions& o = run.shared->options;
  if (Status s = mic.start_capture(); !s) return std::unexpected(s.error().outermost());
  const auto start = Clock::now();
  auto elapsed_secs = [&] {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
  };
  while (elapsed_secs() < o.record_secs) {
    const std::uint32_t s = elapsed_secs();
    const std::uint32_t left = s >= o.record_secs ? 0 : o.record_secs - s;
    emit_onboarding_progress(run.shared->emit, TestPhase::Recording, mic.level(), left,
                             kRecordingHint);
    std::this_thread::sleep_for(o.progress_period);
  }
  return mic.stop_capture();
}

// Waits for the recognition of `samples`, reporting while it runs.
OnboardingTestResult await_recognition(const TestRun& run, std::vector<std::int16_t> samples,
                                       std::uint64_t duration_ms) {
  const MicTestOptions& o = run.shared->options;
  const OnboardingTestResult mic_only{mic_only_text(run.hotkey_label), duration_ms, true};

  // The recognition thread answers once; should it end without answering
  // (an internal failure), its sender closes the cell, which the wait sees.
  auto box = std::make_shared<OneShot<Answer>>();
  {
    auto sender = std::make_shared<OneShotSender<Answer>>(box);
    Status started = o.spawn("onboarding-stt",
                             [sender, router = run.router, samples = std::move(samples)] {
                               sender->send(recognise(*router, samples));
                             });
    if (!started) {
      log::warn(kTarget, "onboarding STT failed; accepting mic check",
                {log::display("error", "failed to start recognition: " + started.error().message)});
      return mic_only;
    }
  }

  const auto deadline = Clock::now() + o.deadline;
  for (;;) {
    if (Clock::now() >= deadline) {
      log::warn(kTarget, "onboarding STT timed out; accepting mic check");
      return mic_only;
    }
    std::optional<Answer> answer = box->wait_for(o.answer_wait);
    if (!answer && box->settled()) {
      // Answered just as the wait ended, or ended without an answer.
      answer = box->wait();
      if (!answer) return mic_only;
    }
    if (!answer) {
      if (run.router->local().model_loaded()) {
        emit_onboarding_progress(run.shared->emit, TestPhase::Transcribing, 0.0f, 0,
                                 kTranscribingHint);
      } else {
        emit_onboarding_progress(run.shared->emit, TestPhase::LoadingModel, 0.0f, 0,
                                 kLoadingModelHint);
      }
      continue;
    }
    if (!*answer) {
      log::warn(kTarget, "onboarding STT failed; accepting mic check",
                {log::display("error", answer->error())});
      return mic_only;
    }
    Transcript& heard = **answer;
    if (unicode::trim(heard.text).empty()) return {std::string(kMicWorksText), duration_ms, true};
    return {std::move(heard.text), duration_ms, false};
  }
}

Outcome run_onboarding_test(const TestRun& run) {
  const MicTestOptions& o = run.shared->options;
  std::unique_ptr<AudioSource> mic =
      o.microphone ? o.microphone() : std::make_unique<MicrophoneSource>();
  std::vector<std::int16_t> trimmed;
  {
    auto recording = record(run, *mic);
    if (!recording) return std::unexpected(std::move(recording).error());
    trimmed = trim_silence(*recording);
  }
  if (trimmed.empty()) return std::unexpected(std::string(kNothingRecordedMessage));
  const float rms = recording_rms(trimmed);
  log::info(kTarget, "onboarding mic test recorded",
            {log::display("rms", log::format_float(rms)), log::num("samples", trimmed.size())});
  if (rms < kQuietestRms) return std::unexpected(std::string(kTooQuietMessage));
  const std::uint64_t duration_ms = trimmed.size() / 16;
  if (!run.model_ready) {
    log::info(kTarget, "onboarding mic test without a local model; accepting mic check");
    return OnboardingTestResult{mic_only_text(run.hotkey_label), duration_ms, true};
  }
  return await_recognition(run, std::move(trimmed), duration_ms);
}

}  // namespace

nlohmann::ordered_json to_json(const OnboardingTestResult& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["text"] = r.text;
  out["duration_ms"] = r.duration_ms;
  out["mic_only"] = r.mic_only;
  return out;
}

float recording_rms(std::span<const std::int16_t> samples) {
  if (samples.empty()) return 0.0f;
  double sum = 0.0;
  for (std::int16_t s : samples) {
    const double x = static_cast<double>(s) / 32767.0;
    sum += x * x;
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

std::string mic_only_text(std::string_view hotkey_label) {
  std::string out(kMicOnlyTextPrefix);
  out.append(hotkey_label);
  out.push_back(')');
  return out;
}

MicTests::MicTests(EventSink emit, MicTestOptions options) : shared_(std::make_shared<Shared>()) {
  shared_->emit = std::move(emit);
  options.files = model_files_or_default(std::move(options.files));
  shared_->options = std::move(options);
}

MicTests::~MicTests() = default;

Status MicTests::start_onboarding_test(const std::shared_ptr<AppState>& state,
                                       const std::shared_ptr<PauseFlag>& pause) {
  TestRun run{shared_, state, pause, state->router, {}};
  const AppConfig config = state->settings();
  run.hotkey_label = binding_label(config.hotkey.binding);
  // Hashing a large file takes seconds: it runs with no lock held.
  run.model_ready = shared_->options.files->is_model_ready(config.stt.model);
  if (!run.router) return fail(std::string(kModelNotReadyMessage));
  {
    std::lock_guard lock(shared_->mu);
    if (shared_->running) return fail(std::string(kTestRunningMessage));
    shared_->running = true;
  }
  pause->hold(true);
  Status started = shared_->options.spawn("onboarding-test", [run = std::move(run)] {
    TestEnd end(run);
    end.finish(run_onboarding_test(run));
  });
  if (started) return {};
  pause->hold(false);
  {
    std::lock_guard lock(shared_->mu);
    shared_->running = false;
  }
  return fail(std::string(kTestNotStartedMessage) + started.error().message);
}

}  // namespace orlisk
