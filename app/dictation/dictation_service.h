// The dictation service: the running engine behind the global hotkey.
// start_dictation_service installs the keyboard hook, builds the engine's
// settings copy and the pipeline, and starts the detached "dictation-loop"
// thread, which every 10 ms polls the stop signal and the hotkey edges,
// feeds the gesture machine, sends the input level to the overlay, and hands
// each finished recording to a worker thread. While no key is held and
// nothing records it instead waits for the next edge (looking at the stop
// signal every 250 ms), so an idle program does not wake 100 times a second.
//
//   Result<std::unique_ptr<DictationService>> s =
//       start_dictation_service(app, pause, router, db, config, overlay);
//   if (!s) log::error(..., "failed to start dictation service", ...);
//   (*s)->update_replacements(ReplacementDictionary::build(pairs));  // after start and each change
//   (*s)->apply_dictation_settings(config); // after each settings save
//   (*s)->stop();                            // at quit
//
// Thread rule: the handle lives in AppState and is called from the UI thread
// and command threads; apply_dictation_settings and update_replacements hold
// the settings' mutex only for the swap. The loop thread owns the capture and
// the gesture state; workers are detached and hold shared ownership of the
// pipeline (and so of everything they use), so quitting while one runs never
// pulls anything from under it.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/engine_ports.h"
#include "app/dictation/service_settings.h"
#include "app/platform/one_shot.h"
#include "core/bindings.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class HotkeyQueue;
class PauseFlag;

// Everything the engine runs with: the pipeline's parts, whose settings the
// engine makes from the record (any given are replaced), and the loop's.
// Every part is required except the hook and the pipeline's history_failed.
struct EngineParts {
  PipelineParts pipeline;
  std::unique_ptr<AudioSource> capture;
  std::shared_ptr<PauseFlag> pause;
  std::shared_ptr<HotkeyQueue> events;     // the hook sends, the loop drains
  std::unique_ptr<HotkeyHookHandle> hook;  // none: edges come from elsewhere
};

class DictationService {
 public:
  ~DictationService();
  DictationService(const DictationService&) = delete;
  DictationService& operator=(const DictationService&) = delete;

  // Rebuilds the engine's settings from the record, keeping the replacement
  // pairs. The binding is not changed; the rewrite client reads its address
  // from the router, which set_cloud_credentials updates.
  void apply_dictation_settings(const AppConfig& config);
  // Replaces the live replacement dictionary with one already built
  // (stemming a large one takes a while, so callers build it before taking
  // a lock).
  void update_replacements(std::shared_ptr<const ReplacementDictionary> dictionary);
  // Rebinds the hotkey; nothing when the service has no hook.
  void update_hotkey_binding(const HotkeyBinding& binding);
  // Sends the stop signal (the loop ends at its next pass, discarding a
  // running recording) and shuts the keyboard hook down. Running workers are
  // not waited for. A second call does nothing.
  void stop();
  // Settles (with true) once the loop thread has ended and let go of the
  // pipeline, or (with nothing) when the thread died of a failure. Waiting
  // for it belongs after stop() and off the UI thread while the event loop
  // runs: the loop thread may be waiting for the UI thread. None for a
  // service made without a loop (tests).
  std::shared_ptr<OneShot<bool>> loop_end() const { return loop_end_; }

  // Implementation details follow.
  struct Control {
    std::atomic<bool> stop{false};
    std::shared_ptr<HotkeyQueue> events;  // closed with the stop signal, to wake the loop
    std::shared_ptr<OneShot<bool>> ended = std::make_shared<OneShot<bool>>();
  };
  DictationService(std::unique_ptr<HotkeyHookHandle> hook, std::shared_ptr<Control> control,
                   std::shared_ptr<SharedServiceSettings> settings,
                   std::shared_ptr<SpeechRecognizer> recognizer);

 private:
  // Touched by the owning thread only.
  std::unique_ptr<HotkeyHookHandle> hook_;
  std::shared_ptr<Control> control_;  // dropped by stop()
  const std::shared_ptr<OneShot<bool>> loop_end_;
  // Constant after construction.
  const std::shared_ptr<SharedServiceSettings> settings_;
  const std::shared_ptr<SpeechRecognizer> recognizer_;
};

// Starts the engine with the given parts: builds the settings (with no
// replacement pairs) and the pipeline, and starts "dictation-loop". Fails
// with the operating system's error when the thread cannot be created; the
// hook is then shut down.
Result<std::unique_ptr<DictationService>> start_dictation_engine(EngineParts parts,
                                                                 const AppConfig& config);

}  // namespace orlisk
