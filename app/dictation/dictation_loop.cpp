/*
 * Turns hotkey edges and ticks into microphone starts and stops, then hands the captured samples
 * to a worker. Both inputs go through step_gesture, and handle_action carries out the resulting
 * action; a release also passes the double-tap rule, which can start a toggle recording on its
 * own. A pause or a failed start clears the session and the gesture together, so neither outlives
 * the recording. At stop, session_ picks the route: with one, the remaining samples go to the
 * stream worker, otherwise the whole recording goes to the plain worker.
 */
#include "app/dictation/dictation_loop.h"

#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/pause_flag.h"
#include "app/dictation/recording_worker.h"
#include "app/dictation/stream_worker.h"
#include "app/log/log.h"
#include "app/platform/threads.h"
#include "app/stt/streaming/streaming_session.h"

namespace orlisk {

namespace {

constexpr std::string_view kTarget = "orlisk_lib::dictation";

// Whole milliseconds at 16000 samples per second, rounded down: 8000 samples give 500 and 100 give
// 6. Dividing first would turn any recording under a second into 0.
std::uint64_t duration_of(std::size_t samples) { return samples * 1000 / 16000; }

void reset_gesture(HotkeyGesture& g) {
  // last_tap stays: a failed or discarded start keeps the tap history.
  g.hold_deadline.reset();
  g.key_down = false;
  // idle() needs this phase as well as a closed microphone; any other would keep the ticks coming.
  g.phase = GesturePhase::Idle;
  g.mode.reset();
}

// The job of one recording: it owns its references, so nothing it uses dies
// before it.
std::function<void()> recording_job(std::shared_ptr<DictationPipeline> pipeline,
                                    std::vector<std::int16_t> samples, std::uint64_t duration_ms) {
  // The closure must own the samples, as process_recording receives only a span over them.
  return [pipeline = std::move(pipeline), samples = std::move(samples), duration_ms] {
    pipeline->process_recording(samples, duration_ms);
  };
}

// Covers only a worker that could not be launched. stop_recording has already set the overlay to
// Processing, so without the flash the user would wait for a result no thread is working on.
void tell_unstarted(DictationPipeline& pipeline, const Status& started) {
  if (started) return;
  log::error(kTarget, "failed to start dictation worker",
             {log::display("error", started.error().outermost())});
  pipeline.flash_overlay_error();
}

// The default starter: the loop's own recording worker.
DictationLoop::WorkerStarter recording_worker_starter() {
  // Shared because std::function needs a copyable target; copies of the starter use the same
  // worker.
  auto worker = std::make_shared<RecordingWorker>();
  return [worker](std::shared_ptr<DictationPipeline> pipeline, std::vector<std::int16_t> samples,
                  std::uint64_t duration_ms) {
    // The job gets a copy of pipeline, not the moved pointer: *pipeline is still needed for the
    // error flash after run returns.
    tell_unstarted(*pipeline,
                   worker->run(recording_job(pipeline, std::move(samples), duration_ms)));
  };
}

}  // namespace

void test_start_recording_worker(std::shared_ptr<DictationPipeline> pipeline,
                                 std::vector<std::int16_t> samples, std::uint64_t duration_ms) {
  tell_unstarted(*pipeline,
                 spawn_detached("", recording_job(pipeline, std::move(samples), duration_ms)));
}

// An empty starter is replaced by its default, so stop_recording calls either one unchecked. The
// pipeline, capture and pause pointers must not be null.
DictationLoop::DictationLoop(std::shared_ptr<DictationPipeline> pipeline,
                             std::unique_ptr<AudioSource> capture, std::shared_ptr<PauseFlag> pause,
                             WorkerStarter start_worker, StreamWorkerStarter stream_starter)
    : pipeline_(std::move(pipeline)),
      pause_(std::move(pause)),
      start_worker_(start_worker ? std::move(start_worker) : recording_worker_starter()),
      start_stream_worker_(stream_starter ? std::move(stream_starter)
                                          : StreamWorkerStarter(start_stream_worker)),
      capture_(std::move(capture)) {}

DictationLoop::~DictationLoop() = default;

bool DictationLoop::paused() const { return pause_->get(); }

void DictationLoop::on_hotkey(HotkeyEdge edge, std::uint64_t now_ms) {
  if (paused()) {
    discard_paused_recording();
    return;
  }
  if (edge == HotkeyEdge::Pressed) {
    handle_action(step_gesture(gesture_, GestureInput::press()));
    return;
  }
  // Read before the step changes it: the double-tap rule needs the phase that this release ended.
  GesturePhase before = gesture_.phase;
  handle_action(step_gesture(gesture_, GestureInput::release()));
  apply_double_tap(before, now_ms);
}

// A tap is a release that takes the gesture from Pressed to Idle. With taps at 1000 and 1400 the
// gap is 400, still inside the window, and a toggle recording starts; a second tap at 1401 only
// becomes the new first tap.
void DictationLoop::apply_double_tap(GesturePhase before, std::uint64_t now_ms) {
  if (before != GesturePhase::Pressed) return;  // not a tap
  if (!pipeline_->settings().toggle_enabled()) return;
  if (gesture_.phase != GesturePhase::Idle) return;
  // A time before the last tap counts as a gap of 0, since the unsigned subtraction would wrap to
  // a huge value.
  if (gesture_.last_tap && (now_ms < *gesture_.last_tap ? 0 : now_ms - *gesture_.last_tap) <=
                               kDoubleTapWindowMs) {
    gesture_.last_tap.reset();
    // Phase and mode are set before the start action, because a failed start resets the gesture.
    // Setting them afterwards would leave it in Recording with the microphone closed.
    gesture_.phase = GesturePhase::Recording;
    gesture_.mode = RecordingMode::Toggle;
    handle_action(GestureAction::start(RecordingMode::Toggle));
    return;
  }
  gesture_.last_tap = now_ms;
}

void DictationLoop::tick(std::uint64_t now_ms) {
  if (paused()) {
    discard_paused_recording();
    return;
  }
  handle_action(step_gesture(gesture_, GestureInput::tick(now_ms)));
  // Asked after the gesture step, which may just have opened or closed the microphone.
  if (!capture_->capturing()) return;
  pipeline_->overlay().emit_overlay_level(capture_->level());
  if (session_) {
    // Only a streaming recording is drained on ticks; otherwise the samples stay in the source
    // until stop_capture returns them.
    std::vector<std::int16_t> fresh = capture_->take_samples();
    if (!fresh.empty()) session_->push_samples(fresh);
  }
}

// Its segment threads throw their texts away.
void DictationLoop::drop_session() {
  if (!session_) return;
  session_->close();
  session_.reset();
}

// A pause ends a running recording at once: its samples and its streaming
// session are dropped and the gesture starts over, so no stream stays open
// until the 600 s cap waiting for a stopping edge that the pause drops.
void DictationLoop::discard_paused_recording() {
  // Every edge and tick during a pause comes here, so calls that find no running recording must
  // change nothing.
  if (!capture_->capturing()) return;
  std::vector<std::int16_t> samples = capture_->stop_capture();
  log::info(kTarget, "recording discarded: dictation paused",
            {log::num("samples", samples.size())});
  drop_session();
  reset_gesture(gesture_);
  pipeline_->overlay().set_overlay_state(OverlayState::Active, 0.0f);
}

void DictationLoop::handle_action(GestureAction action) {
  switch (action.kind) {
    case GestureAction::Kind::None: return;
    case GestureAction::Kind::Start: start_recording(action.mode); return;
    case GestureAction::Kind::Stop: stop_recording(); return;
  }
}

void DictationLoop::start_recording(RecordingMode mode) {
  log::info(kTarget, "recording started", {log::display("mode", recording_mode_name(mode))});
  if (Status started = capture_->start_capture(); !started) {
    log::error(kTarget, "failed to start audio",
               {log::display("error", started.error().outermost())});
    drop_session();
    reset_gesture(gesture_);
    pipeline_->flash_overlay_error();
    return;
  }
  recording_mode_ = mode;
  // A leftover session must not receive the new recording's samples.
  drop_session();
  // Decided once per recording: changing the setting midway does not switch its route.
  if (pipeline_->settings().streaming_enabled() && pipeline_->recognizer().cloud_available()) {
    log::info(kTarget, "streaming (chunked cloud) mode active");
    // The segment threads keep the pipeline (and so the recogniser) alive.
    session_ = std::make_shared<StreamingSession>(
        [pipeline = pipeline_](std::span<const std::int16_t> segment) {
          return pipeline->recognizer().transcribe_segment(segment);
        });
  }
  pipeline_->overlay().set_overlay_state(OverlayState::Recording, 0.0f);
}

void DictationLoop::stop_recording() {
  RecordingMode mode = recording_mode_;
  std::vector<std::int16_t> samples = capture_->stop_capture();
  // Taking the session out of the member makes streaming() false and keeps the next start's
  // drop_session from closing it while the worker finishes it.
  if (std::shared_ptr<StreamingSession> session = std::move(session_)) {
    session_.reset();
    log::info(kTarget, "recording stopped (streaming)",
              {log::display("mode", recording_mode_name(mode)),
               log::num("tail_samples", samples.size())});
    // An empty tail is handed over all the same: the open segment still closes.
    pipeline_->overlay().set_overlay_state(OverlayState::Processing, 0.0f);
    start_stream_worker_(pipeline_, std::move(session), std::move(samples));
    return;
  }
  std::uint64_t duration_ms = duration_of(samples.size());
  log::info(kTarget, "recording stopped",
            {log::display("mode", recording_mode_name(mode)),
             log::num("samples", samples.size()), log::num("duration_ms", duration_ms)});
  // Nothing was captured, so no worker starts and the overlay goes straight back to Active.
  if (samples.empty()) {
    pipeline_->overlay().set_overlay_state(OverlayState::Active, 0.0f);
    return;
  }
  // Set before the worker starts, as in the streaming branch; afterwards it could overwrite the
  // state the worker has already shown.
  pipeline_->overlay().set_overlay_state(OverlayState::Processing, 0.0f);
  start_worker_(pipeline_, std::move(samples), duration_ms);
}

// Recordings already handed to a worker are neither cancelled nor waited for here.
void DictationLoop::shutdown() {
  if (!capture_->capturing()) return;
  drop_session();
  std::vector<std::int16_t> samples = capture_->stop_capture();
  log::info(kTarget, "dictation service shutdown", {log::num("samples", samples.size())});
}

}  // namespace orlisk
