// A shell for command tests: settings in a private data directory (APPDATA
// points at a temporary one), an in-memory store, a private keyring entry,
// and an opener that only records what it was asked to open. No window and
// no event loop: bodies are run on the calling thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/command_table.h"
#include "app/db/db.h"
#include "app/lib/shell.h"
#include "app/state/app_state.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace orlisk::test {

struct CommandRig {
  CommandRig();
  ~CommandRig();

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
  std::shared_ptr<Shell> shell;
  std::vector<std::string> opened;
};

// A call as the bridge hands it over.
shell::CommandCall make_call(const std::string& name, const nlohmann::json& args);

}  // namespace orlisk::test
