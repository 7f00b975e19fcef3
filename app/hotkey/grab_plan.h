// Which key presses complete a binding, so the platform can take exactly
// those presses away from the focused application (X11 passive grabs). A
// press completes the binding when it is one of the binding's keys and the
// binding's other modifiers are already held: for a binding with a key,
// that key with every modifier held; for a binding of modifiers only, each
// modifier with the others held (every press order).
//
// Thread rule: pure functions.
#pragma once

#include <vector>

#include "app/hotkey/hook_core.h"
#include "core/bindings.h"

namespace orlisk {

struct GrabSpec {
  HookKey key;                // Alt with side Unknown means either Alt key
  std::vector<HookKey> held;  // one per modifier kind, in the order ctrl, alt, shift, meta
  bool operator==(const GrabSpec&) const = default;
};

// The grabs for a binding; none for a binding that can never be held (no
// modifiers and no key, or a key outside the hook's names).
std::vector<GrabSpec> plan_grabs(const HotkeyBinding& binding);

}  // namespace orlisk
