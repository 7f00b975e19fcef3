// Waiting for the user's modifier keys to come up before a synthetic
// keystroke. A Ctrl+V pressed while the user still holds Win, Alt or Shift
// reaches the application as another combination (or goes to whoever holds
// the keyboard for the held hotkey), and the application gets nothing; so a
// paste or a typing run first waits, up to a limit, until every modifier
// the user holds on a real keyboard is up. Keys the program presses itself
// never count.
//
//   ModifierWait w = wait_for_modifiers_up(
//       [&] { return sender.held_modifiers(); }, kModifierWaitLimit, kModifierWaitStep,
//       [&](auto d) { std::this_thread::sleep_for(d); return true; });
//   if (!w.held.empty()) ... insert nothing: "modifier keys held" + w.held ...
//
// Thread rule: pure logic; it runs on the caller's thread and waits only
// through the pause it is given.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace orlisk {

// About as long as a user lingers on the hotkey after the recording ended
// (the stopping press of a latched recording, a combination held through a
// settings save); longer, and the text is left on the clipboard instead.
inline constexpr std::chrono::milliseconds kModifierWaitLimit{2000};
inline constexpr std::chrono::milliseconds kModifierWaitStep{10};

struct ModifierWait {
  // The keys still held when waiting stopped (the limit passed, or the pause
  // refused to wait on); empty when every modifier was up.
  std::vector<std::string> held;
  // The time waited, counted in steps.
  std::chrono::milliseconds waited{0};
  // Set when the keyboard could not be asked; waiting stopped there and
  // nothing counts as held.
  std::optional<Error> unknown;
};

// The modifiers held now, by name; fails when the platform cannot tell.
using HeldModifiersProbe = std::function<Result<std::vector<std::string>>()>;
// Waits the given time; false when waiting is to stop at once (the program
// quits).
using WaitPause = std::function<bool(std::chrono::milliseconds)>;

// Asks the probe, and while it answers keys, pauses `step` and asks again,
// until no key is held or `limit` has been waited.
ModifierWait wait_for_modifiers_up(const HeldModifiersProbe& probe, std::chrono::milliseconds limit,
                                   std::chrono::milliseconds step, const WaitPause& pause);

// "Control_L+Super_L": the names joined as one combination.
std::string modifier_names(const std::vector<std::string>& held);

}  // namespace orlisk
