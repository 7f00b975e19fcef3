// The fixed table between X keycodes and the hook's keys. X servers with
// the evdev keycodes (Xorg, Xvfb, Xwayland) number the physical keys as the
// Linux input layer does plus 8, whatever the layout, so the table names the
// same physical keys the Windows virtual keys do: the key with "Q" on a US
// keyboard is "Q" in a Russian layout too.
//
// Thread rule: pure functions.
#pragma once

#include <vector>

#include "app/hotkey/hook_core.h"

namespace orlisk {

// The hook's key for a keycode; Kind::Other for keys without a name.
HookKey hook_key_for_keycode(unsigned keycode);

// Every keycode of a key (Alt with side Unknown: both Alt keys).
std::vector<unsigned> keycodes_for_hook_key(const HookKey& key);

}  // namespace orlisk
