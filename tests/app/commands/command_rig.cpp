/*
 * Builds a Program that command tests can drive without a window, and runs command rows on the
 * calling thread. The constructor prepares store, settings and state; start_engine() adds a router
 * and a dictation engine made of scripted parts. It has to run before dictate(), which uses the
 * inserter and hotkey queue it creates. start_engine() and use_store() both replace
 * program->state, carrying the current settings over, so a pointer to the earlier state goes
 * stale.
 */
#include "command_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "app/platform/secret.h"
#include "core/data_dir.h"
#include "core/settings_file.h"
#include "support/app_runner.h"

namespace orlisk::test {

shell::CommandCall make_call(const std::string& name, const nlohmann::json& args) {
  return shell::CommandCall{name, args, std::nullopt, "settings", "orlisk://app",
                            shell::App::create({}), {}};
}

// Member order matters: dir is declared before appdata, so the temporary path exists when APPDATA
// is set, and both are ready before the settings are loaded.
CommandRig::CommandRig()
    : appdata("APPDATA", dir.path().string()), env_token("STT_PROXY_TOKEN", std::nullopt) {
  auto opened_db = Db::open_in_memory();
  EXPECT_TRUE(opened_db);
  db = *opened_db;
  auto config = load_or_create_config();
  EXPECT_TRUE(config) << (config ? "" : config.error().message);
  program = std::make_shared<Program>(shell::App::create({}));
  program->state = std::make_shared<AppState>(config ? *config : default_config(), db, nullptr, false);
  // Captures the rig itself, so the opener must not be called once the rig is gone.
  program->open = [this](std::string_view target) -> Status {
    opened.emplace_back(target);
    return {};
  };
  std::random_device rd;
  program->tokens = {"STT_PROXY_TOKEN", "com.orlisk.test.commands." + std::to_string(rd()),
                   "stt_proxy_token"};
}

CommandRig::~CommandRig() {
  // Stops the engine while the members still exist; overlay is declared last and would otherwise
  // be destroyed first, although the engine was given its controller.
  if (auto service = program->state->take_dictation()) service->stop();
  (void)secret::clear({program->tokens.service, program->tokens.user});
}

namespace {

// A microphone that hands over one second of tone per recording and counts
// the recordings it started.
class ToneMic : public ScriptedMic {
 public:
  explicit ToneMic(std::shared_ptr<std::atomic<int>> started) : started_(std::move(started)) {}
  Status start_capture() override {
    next_recording.resize(16000);
    for (std::size_t i = 0; i < next_recording.size(); ++i) {
      // A square wave: samples 0 to 17 are -8000, 18 to 35 are 8000, and so on, a period of 36
      // samples.
      next_recording[i] = (i / 18) % 2 ? 8000 : -8000;
    }
    Status s = ScriptedMic::start_capture();
    // Counted after the base call returns, because dictate() releases the key as soon as it sees
    // the number rise.
    ++*started_;
    return s;
  }

 private:
  std::shared_ptr<std::atomic<int>> started_;
};

}  // namespace

void CommandRig::start_engine(std::string heard) {
  AppConfig config = live_config();
  router = router_to_cloud(config, nullptr, RouterOptions{.avx2 = true});
  recognizer = std::make_shared<ScriptedRecognizer>();
  recognizer->answer = [heard](auto, auto) {
    return Result<Transcript>(Transcript{heard, std::nullopt, TranscriptSource::Cloud});
  };
  inserter = std::make_shared<RecordingInserter>();
  events = std::make_shared<HotkeyQueue>();
  overlay = std::make_unique<OverlayRecorder>();
  // Changes the engine's copy alone; the new AppState below reads live_config() again and keeps
  // the setting as it was.
  config.rewrite_enabled = false;
  auto started = start_dictation_engine(
      EngineParts{.pipeline = {.recognizer = recognizer,
                               .rewriter = std::make_shared<KeepingRewriter>(),
                               .inserter = inserter,
                               .db = db,
                               .overlay = overlay->controller()},
                  .capture = std::make_unique<ToneMic>(mic_starts),
                  .pause = std::make_shared<PauseFlag>(false),
                  .events = events,
                  .hook = std::make_unique<RecordingHook>(hook_seen)},
      config);
  ASSERT_TRUE(started);
  program->overlay = overlay->controller();
  // The router is fixed for a state's life: the engine comes with a new one.
  program->state = std::make_shared<AppState>(live_config(), db, router, false);
  program->state->set_dictation(std::move(*started));
}

void CommandRig::use_store(std::shared_ptr<Db> store) {
  db = std::move(store);
  program->state = std::make_shared<AppState>(live_config(), db, program->state->router, false);
}

std::string CommandRig::dictate() {
  // Both counts are taken before the press, so earlier dictations cannot satisfy the waits: with
  // two texts already inserted, the loop waits for a third.
  std::size_t before = inserter->inserted().size();
  const int recordings = mic_starts->load();
  events->push(HotkeyEdge::Pressed);
  // A press held past the hold threshold starts the recording: let go once
  // the microphone is on.
  EXPECT_TRUE(wait_until([&] { return mic_starts->load() > recordings; }))
      << "the held hotkey started no recording";
  events->push(HotkeyEdge::Released);
  // Gives up after 3000 sleeps of 10 ms, about 30 seconds; the placeholder text then shows up in
  // the caller's comparison.
  for (int i = 0; i < 3000 && inserter->inserted().size() <= before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto all = inserter->inserted();
  return all.size() > before ? all.back() : std::string("<nothing inserted>");
}

std::vector<HotkeyBinding> CommandRig::hook_bindings() {
  std::lock_guard lock(hook_seen->mu);
  return hook_seen->bindings;
}

shell::CommandResult CommandRig::call(const std::string& name, const nlohmann::json& args) {
  std::optional<shell::CommandResult> r = run_command_here(*program, make_call(name, args));
  EXPECT_TRUE(r.has_value()) << name << " is not in the table";
  // The expectation above doesn't end the test, so the caller gets an error result, which
  // call_text() renders as "ERR:not in the table".
  if (!r) return std::unexpected(std::string("not in the table"));
  return std::move(*r);
}

std::string CommandRig::call_text(const std::string& name, const nlohmann::json& args) {
  shell::CommandResult r = call(name, args);
  return r ? r->text() : "ERR:" + r.error();
}

std::filesystem::path CommandRig::config_file() const { return data_dir() / "config.json"; }

AppConfig CommandRig::live_config() { return program->state->settings(); }

}  // namespace orlisk::test
