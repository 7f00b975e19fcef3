/*
 * Implements scripted neighbours for the dictation engine, which count or record what they are
 * given and answer from fields the test sets. The local engine counts its running work under a
 * mutex so that ending can wait for it. The overlay recorder puts an in-memory window host behind
 * a real OverlayController; host and recorder share one locked state, and its condition variable
 * wakes a waiting test.
 */
#include "support/engine_parts.h"

#include <glib.h>

#include <chrono>

#include "app/platform/ui_thread.h"
#include "app/stt/cloud/cloud_stt.h"

namespace orlisk::test {

Result<Transcript> ScriptedRecognizer::route_transcription(std::span<const std::int16_t> samples,
                                                          std::uint64_t duration_ms) {
  calls++;
  if (answer) return answer(samples, duration_ms);
  return Transcript{"", std::nullopt, TranscriptSource::Cloud};
}

std::shared_ptr<SttRouter> router_to_cloud(const AppConfig& config,
                                           std::shared_ptr<LocalEngine> local,
                                           RouterOptions options) {
  // The router gets a local engine in either case; this one fails each run.
  if (!local) local = std::make_shared<NoLocalEngine>();
  return std::make_shared<SttRouter>(
      std::move(local),
      std::make_shared<CloudStt>(config.stt.language_hint, config.api_base_url, config.cloud_model),
      config.stt, std::move(options));
}

// The check and the count share one lock, so no work can slip in after end_for_exit has set the
// flag. Each successful enter needs one leave.
bool StandInLocalEngine::enter() {
  std::lock_guard l(mu_);
  if (ending_) return false;
  ++running_;
  return true;
}

void StandInLocalEngine::leave() {
  {
    std::lock_guard l(mu_);
    --running_;
  }
  // Notified after the lock is released, so the woken waiter can take it at once.
  idle_.notify_all();
}

Status StandInLocalEngine::ensure_model() {
  if (!enter()) return fail("the program is ending");
  ++loads;
  // Runs without the lock held: a test may block in here while end_for_exit still gets the mutex
  // and times its wait.
  Status s = load ? load() : Status{};
  // Only ever set here, so a later failed load leaves an earlier success standing.
  if (s) loaded = true;
  leave();
  return s;
}

Result<Transcript> StandInLocalEngine::transcribe_local(std::span<const std::int16_t> samples) {
  if (!enter()) return fail("the program is ending");
  ++recognitions;
  Result<Transcript> r =
      answer ? answer(samples) : Transcript{"", std::nullopt, TranscriptSource::Local};
  leave();
  return r;
}

bool StandInLocalEngine::end_for_exit(std::chrono::milliseconds limit) {
  std::unique_lock l(mu_);
  // Stays set even when the wait times out, so new work is refused from here on. The result is
  // false if something still runs after the limit.
  ending_ = true;
  return idle_.wait_for(l, limit, [this] { return running_ == 0; });
}

Status RecordingInserter::inject_text(std::string_view text) {
  // A scripted failure returns before the text is recorded, so inserted() holds successful
  // insertions only.
  if (failure) return fail(*failure);
  std::lock_guard l(mu_);
  inserted_.emplace_back(text);
  return {};
}

std::vector<std::string> RecordingInserter::inserted() {
  std::lock_guard l(mu_);
  return inserted_;
}

Status ScriptedMic::start_capture() {
  starts++;
  if (start_failure) return fail(*start_failure);
  open_ = true;
  return {};
}

std::vector<std::int16_t> ScriptedMic::stop_capture() {
  open_ = false;
  // Moves the script out, so a second stop without a new recording gives no samples.
  return std::move(next_recording);
}

// Pretends to be a window on a fixed 1280 by 800 monitor at scale 1. Geometry calls succeed
// without effect; only existence and emitted events are kept.
class OverlayRecorder::Host : public OverlayWindowHost {
 public:
  explicit Host(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  bool window_exists() override {
    std::lock_guard l(s_->mu);
    return s_->exists;
  }
  Status create_window() override {
    std::lock_guard l(s_->mu);
    s_->exists = true;
    return {};
  }
  Status set_logical_size(LogicalSize) override { return {}; }
  Result<std::optional<MonitorGeometry>> current_monitor() override {
    return MonitorGeometry{{0, 0}, {1280, 800}, 1.0};
  }
  Result<PhysicalSize> outer_size() override { return PhysicalSize{220, 78}; }
  Status set_position(PhysicalPoint) override { return {}; }
  Status show_on_top() override { return {}; }
  OverlayHoverSnapshot hover_snapshot() override { return {false, 1.0, {}, {}, {}}; }
  Status emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    {
      std::lock_guard l(s_->mu);
      if (event == "overlay-update") {
        s_->states.push_back(payload.at("state").get<std::string>());
        // Pushed together with the state under one lock, so labels and states match by index; a
        // missing label becomes an empty string.
        s_->labels.push_back(payload.value("label", ""));
      }
      if (event == "overlay-level") s_->levels++;
    }
    s_->cv.notify_all();
    return {};
  }

 private:
  std::shared_ptr<Shared> s_;
};

OverlayRecorder::OverlayRecorder()
    : shared_(std::make_shared<Shared>()),
      controller_(OverlayController::create(std::make_unique<Host>(shared_))) {
  // Shortens the controller's error delay to 50 ms so that tests need not sit through the normal
  // one.
  controller_->test_set_error_delay(std::chrono::milliseconds(50));
}

std::vector<std::string> OverlayRecorder::states() {
  std::lock_guard l(shared_->mu);
  return shared_->states;
}

std::vector<std::string> OverlayRecorder::labels() {
  std::lock_guard l(shared_->mu);
  return shared_->labels;
}

int OverlayRecorder::level_events() {
  std::lock_guard l(shared_->mu);
  return shared_->levels;
}

bool OverlayRecorder::wait_for_state(const std::string& state) {
  // Looks at the newest state only: one that was already replaced by another does not count. Call
  // with the mutex held.
  auto reached = [&] { return !shared_->states.empty() && shared_->states.back() == state; };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The reset after an error waits on a timer of the UI loop. Where a UI
  // thread runs that loop, it fires the timer there: whichever thread
  // iterates the context dispatches GTK's and the X server's events too,
  // and those belong to the UI thread alone. With no loop running, the
  // waiting thread runs its pending work itself.
  const bool run_loop = on_ui_thread() || !ui_loop_running();
  std::unique_lock l(shared_->mu);
  while (!reached()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (run_loop) {
      // Loop work may call the host's emit on this very thread, and emit locks the same mutex,
      // which is not recursive.
      l.unlock();
      // Non-blocking: runs what is ready and stops when nothing is pending.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      l.lock();
    }
    // The short limit brings the loop back to run due timers and check the deadline even when no
    // event arrives.
    shared_->cv.wait_for(l, std::chrono::milliseconds(5), reached);
  }
  return true;
}

}  // namespace orlisk::test
