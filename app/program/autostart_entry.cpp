/*
 * Brings the session's autostart entry in line with the setting and tells whether it is there; all
 * of it goes by one name, so enabling, disabling and asking concern the same entry.
 */
#include "app/program/autostart_entry.h"

#include <string>
#include <string_view>

#include "app/shell/autostart.h"

namespace orlisk {
namespace {

constexpr std::string_view kAutostartName = "Orlisk";

}  // namespace

Status sync_autostart(const AppConfig& config) {
  if (config.autostart) {
    return shell::enable_autostart(
        {.name = std::string(kAutostartName), .exe = shell::current_executable()});
  }
  return shell::disable_autostart(kAutostartName);
}

bool autostart_entry_present() { return shell::autostart_enabled(kAutostartName).value_or(false); }

}  // namespace orlisk
