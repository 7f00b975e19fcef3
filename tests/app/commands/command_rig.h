// A program for command tests: settings in a private data directory (APPDATA
// points at a temporary one), an in-memory store, a private keyring entry,
// and an opener that only records what it was asked to open. No window and
// no event loop: bodies are run on the calling thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/command_table.h"
#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/program/program.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "support/engine_parts.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace orlisk::test {

// A keyboard hook that records the bindings it is given.
class RecordingHook : public HotkeyHookHandle {
 public:
  struct Seen {
    std::mutex mu;
    std::vector<HotkeyBinding> bindings;
  };
  explicit RecordingHook(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  void update_binding(const HotkeyBinding& b) override {
    std::lock_guard lock(seen_->mu);
    seen_->bindings.push_back(b);
  }
  void shutdown() override {}

 private:
  std::shared_ptr<Seen> seen_;
};

struct CommandRig {
  CommandRig();
  ~CommandRig();

  // Gives the program a router (no local model; the cloud client built from
  // the settings) and a running dictation engine whose recogniser answers
  // `heard`, whose hook records bindings and whose inserter records text.
  void start_engine(std::string heard = "гитхаб");
  // Gives the program another store (a new AppState with the same settings).
  void use_store(std::shared_ptr<Db> store);
  // Holds the hotkey for a dictation and waits for its text.
  std::string dictate();
  std::vector<HotkeyBinding> hook_bindings();

  // Runs the command's row here; a name outside the table fails the test.
  shell::CommandResult call(const std::string& name, const nlohmann::json& args = {});
  // The reply's JSON text, or "ERR:" and the error text.
  std::string call_text(const std::string& name, const nlohmann::json& args = {});

  std::filesystem::path config_file() const;
  AppConfig live_config();

  TempDir dir;
  EnvVar appdata;
  EnvVar env_token;  // STT_PROXY_TOKEN unset unless a test sets it
  std::shared_ptr<Db> db;
  std::shared_ptr<Program> program;
  std::vector<std::string> opened;

  // Set by start_engine.
  std::shared_ptr<SttRouter> router;
  std::shared_ptr<ScriptedRecognizer> recognizer;
  std::shared_ptr<RecordingInserter> inserter;
  std::shared_ptr<HotkeyQueue> events;
  std::shared_ptr<RecordingHook::Seen> hook_seen = std::make_shared<RecordingHook::Seen>();
  std::shared_ptr<std::atomic<int>> mic_starts = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<OverlayRecorder> overlay;
};

// A call as the bridge hands it over.
shell::CommandCall make_call(const std::string& name, const nlohmann::json& args);

}  // namespace orlisk::test
