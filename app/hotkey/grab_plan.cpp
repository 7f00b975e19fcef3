/*
 * Works out the key presses that complete a binding, each paired with the modifiers that must
 * already be down. A binding with a key gives at most one grab, and a modifier-only binding gives
 * one per modifier, so Ctrl+Shift yields Ctrl with Shift held and Shift with Ctrl held.
 */
#include "app/hotkey/grab_plan.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/hotkey/hook_keys.h"

namespace orlisk {

std::vector<GrabSpec> plan_grabs(const HotkeyBinding& binding) {
  constexpr std::array kinds{HotkeyModifier::Ctrl, HotkeyModifier::Alt, HotkeyModifier::Shift,
                             HotkeyModifier::Meta};
  // The side counts only when Alt is the sole modifier; Ctrl+Alt with a side set still accepts
  // either Alt key.
  const bool one_sided_alt = binding.modifiers.size() == 1 &&
                             binding.modifiers[0] == HotkeyModifier::Alt && binding.side;
  const AltSide alt_side = !one_sided_alt                         ? AltSide::Unknown
                           : *binding.side == KeySide::Right ? AltSide::Right
                                                                  : AltSide::Left;
  std::vector<HookKey> mods;
  // Walking the fixed list instead of the binding gives the same order however the binding lists
  // its modifiers, and drops duplicates.
  for (HotkeyModifier m : kinds) {
    if (std::ranges::find(binding.modifiers, m) != binding.modifiers.end()) {
      mods.push_back(HookKey::mod(m, m == HotkeyModifier::Alt ? alt_side : AltSide::Unknown));
    }
  }

  std::vector<GrabSpec> plan;
  if (binding.key) {
    std::optional<HookKey> key = named_hook_key(*binding.key);
    if (key) plan.push_back({*key, mods});
    return plan;
  }
  for (std::size_t i = 0; i < mods.size(); ++i) {
    GrabSpec grab{mods[i], {}};
    for (std::size_t j = 0; j < mods.size(); ++j) {
      if (j != i) grab.held.push_back(mods[j]);
    }
    plan.push_back(std::move(grab));
  }
  return plan;
}

}  // namespace orlisk
