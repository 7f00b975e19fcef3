// The key names the hook reports, as one table: "A".."Z", "0".."9",
// "F1".."F12", "SPACE", "TAB", "ENTER", "DELETE", "ESC".
//
// Thread rule: pure functions.
#pragma once

#include <optional>
#include <string_view>

#include "app/hotkey/hook_core.h"

namespace orlisk {

// The named key for a binding's key text (compared upper-cased); none for a
// text outside the table. The name has static storage.
std::optional<HookKey> named_hook_key(std::string_view key);

}  // namespace orlisk
