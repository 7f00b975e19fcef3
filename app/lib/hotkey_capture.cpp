#include "app/lib/hotkey_capture.h"

#include <mutex>

#include "app/dictation/dictation_service.h"
#include "app/state/app_state.h"

namespace orlisk {

HotkeyBinding inert_binding() {
  // No modifiers and a key name that no key has: matching needs the held
  // key's name to equal the empty text, and the grab plan skips unknown names.
  return HotkeyBinding{.modifiers = {}, .key = std::string(), .side = std::nullopt};
}

void set_hotkey_capture(AppState& state, bool active) {
  std::lock_guard lock(state.mu);
  // Ending a capture that never started leaves the hook alone.
  if (!active && !state.hotkey_capture) return;
  state.hotkey_capture = active;
  if (!state.dictation) return;
  state.dictation->update_hotkey_binding(active ? inert_binding() : state.config.hotkey.binding);
}

}  // namespace orlisk
