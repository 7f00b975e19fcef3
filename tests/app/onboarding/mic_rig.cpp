#include "mic_rig.h"

#include <fstream>
#include <thread>

#include "app/stt/router/stt_router.h"
#include "support/digest.h"

namespace orlisk::test {

using namespace std::chrono_literals;

void Gate::release() {
  {
    // Set under the mutex, or a waiter between its check and its sleep could miss the wake-up.
    std::lock_guard lock(mu);
    open = true;
  }
  cv.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mu);
  // Returns at once if the gate is already open, and after 120 s even if it never opens.
  cv.wait_for(lock, 120s, [&] { return open; });
}

MicRig::MicRig(bool paused_setting, bool avx2, bool install_model) {
  const std::string model = "a tiny model";
  ModelCatalog cat;
  for (auto size : kAllSttModelSizes) {
    cat[static_cast<std::size_t>(size)] = {size, std::string(wire_name(size)) + ".bin",
                                           "http://127.0.0.1:9/none", sha256_hex(model)};
  }
  files = std::make_shared<ModelFiles>(cat, [d = dir] { return d; });
  if (install_model) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tiny.bin", std::ios::binary) << model;
  }
  AppConfig config = default_config();
  config.stt.model = SttModelSize::Tiny;
  config.paused = paused_setting;
  config.hotkey.binding = {{HotkeyModifier::Ctrl, HotkeyModifier::Shift}, "F9", {}};
  auto router =
      std::make_shared<SttRouter>(engine, nullptr, config.stt, RouterOptions{.avx2 = avx2});
  state = std::make_shared<AppState>(config, nullptr, router, false);
  pause = std::make_shared<PauseFlag>(paused_setting);
  options.files = files;
  options.record_secs = 1;
  // Reads `recording` and `mic_failure` when the microphone is made, so values set after
  // construction count. It holds `this`, so the rig must stay where it is.
  options.microphone = [this]() -> std::unique_ptr<AudioSource> {
    auto mic = std::make_unique<ScriptedMic>();
    mic->next_recording = recording;
    mic->start_failure = mic_failure;
    return mic;
  };
  engine->answer = [](std::span<const std::int16_t>) -> Result<Transcript> {
    return Transcript{"проверка связи", "ru", TranscriptSource::Local};
  };
}

MicRig::~MicRig() { gate->release(); }

void MicRig::hold_recognition() {
  // The gate is captured by value, so a recognition still waiting keeps it alive after the rig.
  engine->answer = [g = gate](std::span<const std::int16_t>) -> Result<Transcript> {
    g->wait();
    return Transcript{"готово", "ru", TranscriptSource::Local};
  };
}

bool MicRig::paused_setting() { return state->settings().paused; }

std::pair<std::string, std::string> MicRig::outcome(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : events.events()) {
      if (e.first == kTestCompleteEvent || e.first == kTestErrorEvent) return e;
    }
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

std::size_t MicRig::ends() {
  std::size_t n = 0;
  // Each comparison adds 0 or 1.
  for (const auto& name : events.names()) n += name == kTestCompleteEvent || name == kTestErrorEvent;
  return n;
}

std::string complete_payload(std::string_view text, std::uint64_t ms, bool mic_only) {
  return to_json(OnboardingTestResult{std::string(text), ms, mic_only}).dump();
}

std::string error_payload(std::string_view text) {
  return nlohmann::ordered_json(std::string(text)).dump();
}

}  // namespace orlisk::test
