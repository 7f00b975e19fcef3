/*
 * Prepares a data folder for the program under test and starts it there. Settings are saved
 * through the program's own save_config with APPDATA redirected, and the child gets the same
 * folder through its environment. start_listening then watches the logs in that folder to learn
 * when the program is ready.
 */
#include "support/program_home.h"

#include <gtest/gtest.h>

#include "core/settings_file.h"
#include "support/app_runner.h"
#include "support/env_var.h"
#include "support/text_files.h"

namespace orlisk::test {

AppConfig cloud_first_settings(const std::string& cloud_url) {
  AppConfig config = default_config();
  config.onboarding_completed = true;
  config.autostart = false;
  config.api_base_url = cloud_url;
  config.stt.quality_mode = true;  // the cloud first
  return config;
}

bool save_settings_in(const std::filesystem::path& appdata, const AppConfig& config) {
  EnvVar env("APPDATA", appdata.string());
  return save_config(config).has_value();
}

std::map<std::string, std::string> program_env(const std::filesystem::path& appdata,
                                               std::map<std::string, std::string> more) {
  std::map<std::string, std::string> env{{"APPDATA", appdata.string()},
                                         {"XDG_CONFIG_HOME", (appdata / "xdg").string()},
                                         {"NO_COLOR", "1"},
                                         {"ORLISK_LOG", "info"}};
  // Assigning by name lets a caller's entry win over a default, for example another ORLISK_LOG.
  for (auto& [name, value] : more) env[name] = std::move(value);
  return env;
}

std::filesystem::path logs_in(const std::filesystem::path& appdata) {
  return appdata / "Orlisk" / "logs";
}

namespace {

std::size_t hooks_installed(const std::filesystem::path& appdata) {
  return count_of(read_logs(logs_in(appdata)), "keyboard hook installed");
}

}  // namespace

std::unique_ptr<Process> start_listening(const std::string& program,
                                         const std::filesystem::path& appdata,
                                         std::map<std::string, std::string> more) {
  // Counted before the start because logs of earlier runs in the same folder count too: with one
  // hook line already there, the wait ends at the second.
  const std::size_t before = hooks_installed(appdata);
  auto started = std::make_unique<Process>(std::vector<std::string>{program},
                                           program_env(appdata, std::move(more)));
  // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; the
  // process is returned even when a check fails.
  EXPECT_TRUE(started->started()) << program;
  EXPECT_TRUE(wait_until([&] { return hooks_installed(appdata) > before; }))
      << read_logs(logs_in(appdata));
  return started;
}

}  // namespace orlisk::test
