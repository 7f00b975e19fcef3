// The command handler: the commands of the pages by name, with their named
// arguments read from the call's JSON object. A bad argument is answered
// "invalid args `<key>` for command `<name>`: <reason>" and the body does
// not run; a name it does not know is left to the framework ("Command <name>
// not found").
//
// Handled here: set_paused, set_hotkey_capture. The other commands of the table come with
// their own modules.
// Thread rule: UI thread, one call at a time.
#pragma once

#include <memory>
#include <optional>

#include "app/lib/shell.h"
#include "app/shell/app.h"

namespace orlisk {

std::optional<shell::CommandResult> dispatch_command(Shell& shell, const shell::CommandCall& call);

// Reads a required boolean argument; the argument error text when it is
// missing, sent as bytes, or not a boolean.
std::expected<bool, std::string> bool_arg(const shell::CommandCall& call, std::string_view key);

}  // namespace orlisk
