#include "app/dictation/dictation_service.h"

#include <chrono>
#include <thread>

#include "app/dictation/dictation_loop.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/platform/threads.h"

namespace orlisk {

namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(10);

// The body of "dictation-loop": returns when the stop signal arrives.
void dictation_loop(std::shared_ptr<DictationService::Control> control,
                    std::shared_ptr<HotkeyQueue> events, DictationLoop& loop) {
  const auto started = std::chrono::steady_clock::now();
  auto now_ms = [started] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
  };
  for (;;) {
    if (control->stop.load()) {
      loop.shutdown();
      return;
    }
    for (HotkeyEdge edge : events->drain()) loop.on_hotkey(edge, now_ms());
    loop.tick(now_ms());
    if (loop.idle()) {
      // While nothing is held or recorded a tick has nothing to do, so the
      // loop sleeps until the next edge (the stop signal closes the queue).
      events->wait_for_edge();
    } else {
      std::this_thread::sleep_for(kPassInterval);
    }
  }
}

}  // namespace

DictationService::DictationService(std::unique_ptr<HotkeyHookHandle> hook,
                                   std::shared_ptr<Control> control,
                                   std::shared_ptr<SharedServiceSettings> settings,
                                   std::shared_ptr<SpeechRecognizer> recognizer)
    : hook_(std::move(hook)),
      control_(std::move(control)),
      loop_end_(control_ ? control_->ended : nullptr),
      settings_(std::move(settings)),
      recognizer_(std::move(recognizer)) {}

DictationService::~DictationService() = default;

void DictationService::apply_dictation_settings(const AppConfig& config) {
  settings_->apply(config);
  recognizer_->note_stt_config(config.stt);
}

void DictationService::update_replacements(
    std::shared_ptr<const ReplacementDictionary> dictionary) {
  settings_->set_replacements(std::move(dictionary));
}

void DictationService::update_hotkey_binding(const HotkeyBinding& binding) {
  if (hook_) hook_->update_binding(binding);
}

void DictationService::stop() {
  if (control_) {
    control_->stop.store(true);
    if (control_->events) control_->events->close();
    control_.reset();
  }
  if (hook_) {
    hook_->shutdown();
    hook_.reset();
  }
}

Result<std::unique_ptr<DictationService>> start_dictation_engine(EngineParts parts,
                                                                 const AppConfig& config) {
  auto settings = std::make_shared<SharedServiceSettings>(build_service_settings(config, {}));
  std::shared_ptr<SpeechRecognizer> recognizer = parts.pipeline.recognizer;
  parts.pipeline.settings = settings;
  auto pipeline = std::make_shared<DictationPipeline>(std::move(parts.pipeline));
  auto control = std::make_shared<DictationService::Control>();
  control->events = parts.events;
  // The loop's state travels with the thread; shared_ptr because the
  // thread's function object must be copyable.
  auto loop = std::make_shared<DictationLoop>(pipeline, std::move(parts.capture), parts.pause);
  Status spawned = spawn_detached(
      "dictation-loop", [control, events = parts.events, loop]() mutable {
        OneShotSender<bool> ended(control->ended);  // closed unsent by a failure
        dictation_loop(control, std::move(events), *loop);
        // The loop's share of the pipeline (and so of the store) goes before
        // the end is told.
        loop.reset();
        ended.send(true);
      });
  if (!spawned) {
    if (parts.hook) parts.hook->shutdown();
    return fail(std::move(spawned).error());
  }
  return std::make_unique<DictationService>(std::move(parts.hook), std::move(control),
                                            std::move(settings), std::move(recognizer));
}

}  // namespace orlisk
