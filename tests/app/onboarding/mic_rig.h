// The microphone test's rig for the tests of this folder: a configured and
// "installed" tiny model, the program's state with a stand-in engine, a
// pause flag, the events the pages would get, and a scripted microphone
// unless a test asks for the real one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dictation/pause_flag.h"
#include "app/models/model_files.h"
#include "app/onboarding/mic_test.h"
#include "app/state/app_state.h"
#include "support/engine_parts.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"

namespace orlisk::test {

// A latch a stand-in recognition waits on (at most 120 s).
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void release();
  void wait();
};

struct MicRig {
  TempDir tmp;
  std::filesystem::path dir = tmp.path() / "models";
  std::shared_ptr<ModelFiles> files;
  std::shared_ptr<StandInLocalEngine> engine = std::make_shared<StandInLocalEngine>();
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();  // released when the rig goes
  std::shared_ptr<AppState> state;
  std::shared_ptr<PauseFlag> pause;
  EventRecorder events;
  // What the scripted microphone records and whether it opens.
  std::vector<std::int16_t> recording;
  std::optional<Error> mic_failure;
  // One second of recording, the scripted microphone; tests change them.
  MicTestOptions options;

  // The setting `paused` (and the flag at first), whether the processor
  // "has" AVX2, whether the configured model is on disk. The hotkey is
  // Ctrl+Shift+F9; the engine answers "проверка связи".
  explicit MicRig(bool paused_setting = false, bool avx2 = true, bool install_model = true);
  ~MicRig();

  // The engine answers "готово" only once the gate opens.
  void hold_recognition();
  // Uses the default microphone instead of the scripted one.
  void use_real_microphone() { options.microphone = nullptr; }
  bool paused_setting();
  // The first end event's name and payload; empty when none came in time.
  std::pair<std::string, std::string> outcome(std::chrono::seconds limit = std::chrono::seconds(60));
  // How many end events came.
  std::size_t ends();
};

// The payloads as the pages get them.
std::string complete_payload(std::string_view text, std::uint64_t ms, bool mic_only);
std::string error_payload(std::string_view text);

// The mic-only text for the rig's hotkey.
inline constexpr std::string_view kRigMicOnly =
    "Микрофон работает — распознавание проверите при диктовке (Ctrl+Shift+F9)";

}  // namespace orlisk::test
