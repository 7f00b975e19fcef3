/*
 * Derives both the list of command names and the windows' access rights from the command table. A
 * row added there becomes callable from all four windows, the overlay included, with no change
 * here.
 */
#include "app/startup/permissions.h"

#include <string>
#include <vector>

#include "app/commands/command_table.h"

namespace orlisk {

std::vector<std::string_view> app_command_names() {
  std::vector<std::string_view> names;
  // Stores views of the names, not copies.
  for (const CommandEntry& e : command_table()) names.push_back(e.name);
  return names;
}

shell::AccessList build_access_list() {
  const std::vector<std::string> windows = {"history", "onboarding", "overlay", "settings"};
  shell::AccessList acl;
  for (std::string_view framework :
       {shell::kEventListenCommand, shell::kEventUnlistenCommand, shell::kWindowCloseCommand}) {
    acl.allow(std::string(framework), windows);
  }
  for (const CommandEntry& e : command_table()) acl.allow(std::string(e.name), windows);
  return acl;
}

}  // namespace orlisk
