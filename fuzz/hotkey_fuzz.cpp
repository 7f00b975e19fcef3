// Key events into the keyboard hook's rules and hotkey edges into the
// gesture machine. The binding and the events come from the bytes. Checks
// that edges alternate (Pressed, Released, ...), that injected events pass
// untouched, that letting go of every key ends the binding, and that the
// gesture machine alternates Start and Stop.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "app/hotkey/hook_core.h"
#include "app/hotkey/hook_keys.h"
#include "core/gesture.h"

namespace {

using namespace orlisk;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view kNames[] = {"A", "V", "Z", "0", "9", "F1", "F12", "SPACE", "TAB",
                                       "ENTER", "DELETE", "ESC", "?", "f9", ""};

HookKey key_of(std::uint8_t b) {
  switch (b % 3) {
    case 0: return HookKey{};  // a key no binding names
    case 1: {
      auto named = named_hook_key(kNames[(b / 3) % std::size(kNames)]);
      return named ? *named : HookKey{};
    }
    default:
      return HookKey::mod(static_cast<HotkeyModifier>((b / 3) % 4),
                          static_cast<AltSide>((b / 12) % 3));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  HotkeyBinding binding;
  for (int m = 0; m < 4; ++m) {
    if (data[0] & (1 << m)) binding.modifiers.push_back(static_cast<HotkeyModifier>(m));
  }
  // Settings never hold a binding without a modifier.
  if (binding.modifiers.empty()) binding.modifiers.push_back(HotkeyModifier::Ctrl);
  if (data[0] & 0x10) binding.key = std::string(kNames[data[1] % std::size(kNames)]);
  if (data[0] & 0x20) binding.side = static_cast<KeySide>((data[0] >> 6) & 1);
  data += 2;
  size -= 2;

  HookCore core(binding);
  HotkeyGesture gesture;
  bool active = false, recording = false;
  std::uint64_t now = 0;
  std::vector<HookKey> down;
  auto feed = [&](const HookInput& in) {
    HookOutcome o = core.on_key(in);
    if (in.injected) check(o == HookOutcome{});
    if (!o.edge) return;
    check(*o.edge == (active ? HotkeyEdge::Released : HotkeyEdge::Pressed));
    active = !active;
    check(core.active() == active);
    GestureAction a = step_gesture(
        gesture, active ? GestureInput::press() : GestureInput::release());
    if (a.kind != GestureAction::Kind::None) {
      check((a.kind == GestureAction::Kind::Start) != recording);
      recording = !recording;
    }
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if ((b & 0xC0) == 0xC0) {  // time passes
      now += b & 0x3F ? (b & 0x3F) * 10u : 1000u;
      GestureAction a = step_gesture(gesture, GestureInput::tick(now));
      if (a.kind != GestureAction::Kind::None) {
        check((a.kind == GestureAction::Kind::Start) != recording);
        recording = !recording;
      }
      continue;
    }
    HookInput in{key_of(b & 0x3F), (b & 0x40) == 0, false};
    in.injected = (i % 7) == 3;
    feed(in);
    if (!in.injected && in.press) down.push_back(in.key);
  }
  // Every key let go: the binding cannot still be held.
  for (const HookKey& k : down) feed({k, false, false});
  check(!core.active());
  return 0;
}
