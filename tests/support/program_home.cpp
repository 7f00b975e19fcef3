#include "support/program_home.h"

#include "core/settings_file.h"
#include "support/env_var.h"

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
  for (auto& [name, value] : more) env[name] = std::move(value);
  return env;
}

std::filesystem::path logs_in(const std::filesystem::path& appdata) {
  return appdata / "Orlisk" / "logs";
}

}  // namespace orlisk::test
