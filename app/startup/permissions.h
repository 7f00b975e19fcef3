// Which windows may call what: the pages of the four windows "settings",
// "history", "onboarding" and "overlay", served from the app's own origin,
// may call every command of the application (the rows of the command
// table, app/commands/command_table.h) and the framework's event and
// window-close commands; any other window or origin may call nothing.
// Thread rule: builds a plain value.
#pragma once

#include <string_view>
#include <vector>

#include "app/shell/bridge.h"

namespace orlisk {

// The application's own commands, in table order.
std::vector<std::string_view> app_command_names();

// The access list of the four windows.
shell::AccessList build_access_list();

}  // namespace orlisk
