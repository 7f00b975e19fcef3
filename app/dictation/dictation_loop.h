// The dictation loop's state and rules: the hotkey edges and the 10 ms tick go
// through the gesture machine and the double-tap rule, and the resulting
// actions start and stop the microphone and hand each finished recording to a
// worker thread running the pipeline.
//
//   DictationLoop loop(pipeline, std::make_unique<MicSource>(), pause);
//   loop.on_hotkey(HotkeyEdge::Pressed, now_ms);
//   loop.tick(now_ms);              // every 10 ms, unless idle()
//   loop.shutdown();                // at the stop message
//
// Times are whole milliseconds since the loop started. While paused, edges
// and ticks are dropped; a recording that runs when the pause is noticed is
// ended and discarded (the microphone closes) rather than left open.
//
// Thread rule: owned by the dictation-loop thread, which makes every call;
// it shares only the pipeline, the pause flag and the settings, each read
// under its own lock, one at a time. Workers never touch the loop's state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/dictation/engine_ports.h"
#include "core/gesture.h"

namespace orlisk {

class DictationPipeline;
class PauseFlag;
class StreamingSession;

inline constexpr std::uint64_t kDoubleTapWindowMs = 400;

class DictationLoop {
 public:
  // Starts the worker for one finished recording; the default hands it to
  // the loop's recording worker (recording_worker.h), which runs the
  // pipeline.
  using WorkerStarter =
      std::function<void(std::shared_ptr<DictationPipeline>, std::vector<std::int16_t>, std::uint64_t)>;
  // Starts the worker for one finished streaming recording (the session and
  // the samples taken at stop); the default is start_stream_worker.
  using StreamWorkerStarter = std::function<void(
      std::shared_ptr<DictationPipeline>, std::shared_ptr<StreamingSession>, std::vector<std::int16_t>)>;

  DictationLoop(std::shared_ptr<DictationPipeline> pipeline, std::unique_ptr<AudioSource> capture,
                std::shared_ptr<PauseFlag> pause, WorkerStarter start_worker = {},
                StreamWorkerStarter stream_starter = {});
  ~DictationLoop();

  // One hotkey edge (dropped while paused).
  void on_hotkey(HotkeyEdge edge, std::uint64_t now_ms);
  // One pass's tick: the gesture's clock, the level to the overlay.
  void tick(std::uint64_t now_ms);
  // The stop message: a running recording is discarded, no worker starts.
  void shutdown();

  const HotkeyGesture& gesture() const { return gesture_; }
  // Whether ticks have nothing to do until the next edge: no key held, no
  // recording running.
  bool idle() const { return gesture_.phase == GesturePhase::Idle && !capture_->capturing(); }
  bool recording() const { return capture_->capturing(); }
  // Whether the running recording streams its segments to the cloud.
  bool streaming() const { return session_ != nullptr; }

 private:
  bool paused() const;
  void discard_paused_recording();
  void apply_double_tap(GesturePhase before, std::uint64_t now_ms);
  void handle_action(GestureAction action);
  void start_recording(RecordingMode mode);
  void stop_recording();
  void drop_session();

  // Constant after construction.
  const std::shared_ptr<DictationPipeline> pipeline_;
  const std::shared_ptr<PauseFlag> pause_;
  const WorkerStarter start_worker_;
  const StreamWorkerStarter start_stream_worker_;

  // Loop thread only.
  std::unique_ptr<AudioSource> capture_;
  HotkeyGesture gesture_;
  RecordingMode recording_mode_ = RecordingMode::PushToTalk;  // of the running recording
  // The running recording's streaming session, shared with its worker at stop.
  std::shared_ptr<StreamingSession> session_;
};

// process_recording on a detached thread of its own.
void test_start_recording_worker(std::shared_ptr<DictationPipeline> pipeline,
                                 std::vector<std::int16_t> samples, std::uint64_t duration_ms);

}  // namespace orlisk
