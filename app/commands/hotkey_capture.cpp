#include "app/commands/hotkey_capture.h"

#include "app/state/app_state.h"

namespace orlisk {

HotkeyBinding inert_binding() {
  // No modifiers and a key name that no key has: matching needs the held
  // key's name to equal the empty text, and the grab plan skips unknown names.
  return HotkeyBinding{.modifiers = {}, .key = std::string(), .side = std::nullopt};
}

void set_hotkey_capture(AppState& state, bool active) {
  state.set_hotkey_capture(active, inert_binding());
}

}  // namespace orlisk
