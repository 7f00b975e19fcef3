// The X server's keyboards one by one (XInput's slave keyboards) and what
// each holds down. They are told apart as the keyboard hook tells them: a
// device named with "XTEST" carries synthetic input (ours, xdotool's),
// every other one is a real keyboard. A key's state is read from the device
// itself (XInput 1 device state), so keys that synthetic input holds can be
// told from keys the user holds; the core keymap merges them all.
//
//   for (XDeviceId id : keyboards_of_kind(d, KeyboardKind::Synthetic)) {
//     if (auto keys = keys_down_on(d, id)) ...
//   }
//
// Thread rule: any thread, on a connection the caller owns and uses alone.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _XDisplay Display;

namespace orlisk {

using XDeviceId = unsigned long;  // an XInput device id (XID)

enum class KeyboardKind { Real, Synthetic };

// Whether a keyboard of this name carries synthetic input.
bool is_synthetic_keyboard(std::string_view device_name);

// The slave keyboards of that kind, in the server's order.
std::vector<XDeviceId> keyboards_of_kind(Display* display, KeyboardKind kind);

// One bit per keycode, set while the key is down.
using KeyBitmap = std::array<char, 32>;
inline bool key_is_down(const KeyBitmap& keys, unsigned keycode) {
  return keycode < 256 && ((keys[keycode / 8] >> (keycode % 8)) & 1);
}

// What the device holds down; none when it cannot be opened (it went away)
// or has no keys.
std::optional<KeyBitmap> keys_down_on(Display* display, XDeviceId device);

// The modifier keys (those of the modifier map, apart from Caps Lock, Num
// Lock and Scroll Lock) down on a real keyboard now, by keysym name
// ("Control_L"), each once, in keycode order.
std::vector<std::string> modifiers_down_on_real_keyboards(Display* display);

}  // namespace orlisk
