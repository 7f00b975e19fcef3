// Stand-ins for the dictation engine's neighbours, for tests and benchmarks
// of the engine's own logic: a recogniser with a scripted answer, a rewriter
// that keeps the text, an inserter that records what it was given, a
// microphone with scripted samples, an in-memory overlay window that
// records every event, and a speech router that recognises through a cloud
// stand-in on 127.0.0.1.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/dictation/engine_ports.h"
#include "app/overlay/overlay_controller.h"
#include "app/stt/local_engine.h"
#include "app/stt/router/stt_router.h"
#include "core/config.h"

namespace orlisk::test {

class ScriptedRecognizer : public SpeechRecognizer {
 public:
  // Called for every recognition; the default answers "" from the cloud.
  std::function<Result<Transcript>(std::span<const std::int16_t>, std::uint64_t)> answer;
  std::atomic<int> calls{0};

  Result<Transcript> route_transcription(std::span<const std::int16_t> samples,
                                         std::uint64_t duration_ms) override;
  bool cloud_available() override { return true; }
  std::string configured_model_name() override { return "Small"; }
};

// A local engine without a model: every run fails, so the router's cloud
// does the work.
class NoLocalEngine : public LocalEngine {
 public:
  void set_config(const SttConfig&) override {}
  Status ensure_model() override { return fail("failed to read model file: not installed"); }
  Result<Transcript> transcribe_local(std::span<const std::int16_t>) override {
    return fail("failed to read model file: not installed");
  }
  bool model_loaded() const override { return false; }
  // Nothing of it ever runs, so nothing is left running at exit.
  bool end_for_exit(std::chrono::milliseconds) override { return true; }
};

// The speech router of a test whose recognition goes to the cloud at
// config.api_base_url (a stand-in on 127.0.0.1), with `local` beside it (a
// NoLocalEngine when none). Takes the switches from config.stt.
std::shared_ptr<SttRouter> router_to_cloud(const AppConfig& config,
                                           std::shared_ptr<LocalEngine> local = nullptr,
                                           RouterOptions options = {});

// A local engine standing in for whisper: answers from a function (an empty
// text when unset), loads its "model" through another, and says whether one
// is loaded. A test holds a recognition or a load by blocking in them.
// Once ended for exit it refuses both with "the program is ending".
class StandInLocalEngine : public LocalEngine {
 public:
  std::function<Result<Transcript>(std::span<const std::int16_t>)> answer;
  std::function<Status()> load;  // unset: every load succeeds
  std::atomic<bool> loaded{false};
  std::atomic<int> loads{0};
  std::atomic<int> recognitions{0};

  void set_config(const SttConfig&) override {}
  Status ensure_model() override;
  Result<Transcript> transcribe_local(std::span<const std::int16_t> samples) override;
  bool model_loaded() const override { return loaded.load(); }
  // Waits (at most `limit`) until no load or recognition of it runs.
  bool end_for_exit(std::chrono::milliseconds limit) override;

 private:
  // Counts a load or recognition in while the engine has not ended.
  bool enter();
  void leave();

  std::mutex mu_;
  std::condition_variable idle_;  // `running_` went down
  int running_ = 0;
  bool ending_ = false;
};

class KeepingRewriter : public TextRewriter {
 public:
  std::string maybe_rewrite(std::string_view text, RewriteStyle, bool, bool, std::uint16_t,
                            std::string_view) override {
    return std::string(text);
  }
};

class RecordingInserter : public TextInserter {
 public:
  std::optional<std::string> app = std::nullopt;  // foreground executable
  std::optional<Error> failure;                   // set: every insertion fails

  Status inject_text(std::string_view text) override;
  std::optional<std::string> foreground_app_exe() override { return app; }
  std::vector<std::string> inserted();

 private:
  std::mutex mu_;
  std::vector<std::string> inserted_;
};

class ScriptedMic : public AudioSource {
 public:
  std::vector<std::int16_t> next_recording;  // returned by the next stop
  std::optional<Error> start_failure;
  int starts = 0;

  Status start_capture() override;
  std::vector<std::int16_t> stop_capture() override;
  bool capturing() const override { return open_; }
  float level() const override { return 0.25f; }

 private:
  bool open_ = false;
};

// An overlay window kept in memory; records the overlay-update states.
class OverlayRecorder {
 public:
  OverlayRecorder();
  std::shared_ptr<OverlayController> controller() { return controller_; }
  // The states of every overlay-update so far, in order.
  std::vector<std::string> states();
  // The label of each of them ("" for none), in the same order.
  std::vector<std::string> labels();
  // How many overlay-level events were sent.
  int level_events();
  // Waits (up to 30 s) until the last state is `state`; false on timeout.
  // The reset after an error is a timer of the UI loop: called on the UI
  // thread (ui_thread.h), or while no UI loop runs, this runs the loop's
  // pending work meanwhile; on another thread the UI thread must be running
  // its loop (TargetWindow::run_worker does).
  bool wait_for_state(const std::string& state);

 private:
  class Host;
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool exists = false;
    std::vector<std::string> states;
    std::vector<std::string> labels;
    int levels = 0;
  };
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<OverlayController> controller_;
};

}  // namespace orlisk::test
