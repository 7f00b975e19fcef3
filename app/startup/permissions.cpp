#include "app/startup/permissions.h"

#include <array>
#include <string>
#include <vector>

namespace orlisk {
namespace {

constexpr std::array<std::string_view, 29> kAppCommands = {
    "get_app_state",        "get_settings",          "save_settings",
    "model_status_for",     "list_replacements",     "upsert_replacement",
    "delete_replacement",   "import_replacements",   "list_profiles",
    "upsert_profile",       "delete_profile",        "get_cloud_status",
    "set_cloud_credentials", "clear_cloud_token",    "open_url",
    "set_paused",           "get_onboarding_status", "complete_onboarding",
    "get_model_status",     "start_model_download",  "start_onboarding_test",
    "list_history",         "clear_history",         "list_snippets",
    "upsert_snippet",       "delete_snippet",        "export_backup",
    "import_backup",        "set_hotkey_capture",
};

}  // namespace

std::span<const std::string_view> app_command_names() { return kAppCommands; }

shell::AccessList build_access_list() {
  const std::vector<std::string> windows = {"history", "onboarding", "overlay", "settings"};
  shell::AccessList acl;
  for (std::string_view framework :
       {shell::kEventListenCommand, shell::kEventUnlistenCommand, shell::kWindowCloseCommand}) {
    acl.allow(std::string(framework), windows);
  }
  for (std::string_view command : kAppCommands) acl.allow(std::string(command), windows);
  return acl;
}

}  // namespace orlisk
