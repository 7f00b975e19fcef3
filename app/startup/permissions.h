// Which windows may call what: the pages of the four windows "settings",
// "history", "onboarding" and "overlay", served from the app's own origin,
// may call every command of the application and the framework's event and
// window-close commands; any other window or origin may call nothing.
// Thread rule: builds a plain value.
#pragma once

#include <span>
#include <string_view>

#include "app/shell/bridge.h"

namespace orlisk {

// The application's own commands, in table order.
std::span<const std::string_view> app_command_names();

// The access list of the four windows.
shell::AccessList build_access_list();

}  // namespace orlisk
