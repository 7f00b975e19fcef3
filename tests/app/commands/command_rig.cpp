#include "command_rig.h"

#include <gtest/gtest.h>

#include <random>

#include "app/platform/secret.h"
#include "core/data_dir.h"
#include "core/settings_file.h"

namespace orlisk::test {

shell::CommandCall make_call(const std::string& name, const nlohmann::json& args) {
  return shell::CommandCall{name, args, std::nullopt, "settings", "orlisk://app",
                            shell::App::create({}), {}};
}

CommandRig::CommandRig()
    : appdata("APPDATA", dir.path().string()), env_token("STT_PROXY_TOKEN", std::nullopt) {
  auto opened_db = Db::open_in_memory();
  EXPECT_TRUE(opened_db);
  db = *opened_db;
  auto config = load_or_create_config();
  EXPECT_TRUE(config) << (config ? "" : config.error().message);
  shell = std::make_shared<Shell>(shell::App::create({}));
  shell->state = std::make_shared<AppState>(config ? *config : default_config(), db, nullptr, false);
  shell->open = [this](std::string_view target) -> Status {
    opened.emplace_back(target);
    return {};
  };
  std::random_device rd;
  shell->tokens = {"STT_PROXY_TOKEN", "com.orlisk.test.commands." + std::to_string(rd()),
                   "stt_proxy_token"};
}

CommandRig::~CommandRig() { (void)secret::clear({shell->tokens.service, shell->tokens.user}); }

shell::CommandResult CommandRig::call(const std::string& name, const nlohmann::json& args) {
  std::optional<shell::CommandResult> r = run_command_here(*shell, make_call(name, args));
  EXPECT_TRUE(r.has_value()) << name << " is not in the table";
  if (!r) return std::unexpected(std::string("not in the table"));
  return std::move(*r);
}

std::string CommandRig::call_text(const std::string& name, const nlohmann::json& args) {
  shell::CommandResult r = call(name, args);
  return r ? r->text() : "ERR:" + r.error();
}

std::filesystem::path CommandRig::config_file() const { return data_dir() / "config.json"; }

AppConfig CommandRig::live_config() {
  std::lock_guard lock(shell->state->mu);
  return shell->state->config;
}

}  // namespace orlisk::test
