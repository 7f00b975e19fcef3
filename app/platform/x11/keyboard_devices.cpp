/*
 * Finds the modifier keys held on real keyboards by reading each device's own key state instead of
 * the combined core state. The modifier map supplies the keycodes to look for, each matching
 * device supplies a bitmap of pressed keys, and the hits are merged and turned into names. Nothing
 * is cached, so each call queries the server afresh.
 */
#include "app/platform/x11/keyboard_devices.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#undef Status

#include <algorithm>
#include <set>

namespace orlisk {

bool is_synthetic_keyboard(std::string_view device_name) {
  return device_name.find("XTEST") != std::string_view::npos;
}

std::vector<XDeviceId> keyboards_of_kind(Display* d, KeyboardKind kind) {
  std::vector<XDeviceId> out;
  int n = 0;
  XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &n);
  for (int i = 0; i < n; ++i) {
    // Master keyboards are skipped because they merge the keys of their slaves, which would mix
    // synthetic presses with real ones.
    if (info[i].use != XISlaveKeyboard) continue;
    const bool synthetic = is_synthetic_keyboard(info[i].name ? info[i].name : "");
    if (synthetic == (kind == KeyboardKind::Synthetic)) {
      out.push_back(static_cast<XDeviceId>(info[i].deviceid));
    }
  }
  if (info) XIFreeDeviceInfo(info);
  return out;
}

// Empty when the device cannot be opened or queried, and also when its state holds no key class;
// an idle keyboard gives a bitmap of zeros instead.
std::optional<KeyBitmap> keys_down_on(Display* d, XDeviceId id) {
  XDevice* dev = XOpenDevice(d, id);
  if (!dev) return std::nullopt;
  std::optional<KeyBitmap> out;
  if (XDeviceState* st = XQueryDeviceState(d, dev)) {
    auto* cls = reinterpret_cast<XInputClass*>(st->data);
    for (int i = 0; i < st->num_classes; ++i) {
      if (cls->c_class == KeyClass) {
        const auto* ks = reinterpret_cast<XKeyState*>(cls);
        out.emplace();
        std::copy(std::begin(ks->keys), std::end(ks->keys), out->begin());
      }
      // The class records vary in size and lie back to back, so the step is the record's own
      // length in bytes, not the size of a C type.
      cls = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(cls) + cls->length);
    }
    XFreeDeviceState(st);
  }
  XCloseDevice(d, dev);
  return out;
}

namespace {

// The keycodes of the modifier map that combine with other keys: Lock and
// the lock keys bound to a modifier (Num Lock, Scroll Lock) stay out.
std::set<unsigned> combining_modifier_keycodes(Display* d) {
  std::set<unsigned> out;
  XModifierKeymap* mm = XGetModifierMapping(d);
  if (!mm) return out;
  for (int m = 0; m < 8; ++m) {
    if (m == LockMapIndex) continue;
    for (int k = 0; k < mm->max_keypermod; ++k) {
      // The map is a flat table with one row per modifier: with 4 keys per modifier, Control (row
      // 2) starts at index 8. Unused slots hold 0.
      const KeyCode kc = mm->modifiermap[m * mm->max_keypermod + k];
      if (kc == 0) continue;
      const KeySym sym = XkbKeycodeToKeysym(d, kc, 0, 0);
      if (sym == XK_Num_Lock || sym == XK_Scroll_Lock || sym == XK_Caps_Lock) continue;
      out.insert(kc);
    }
  }
  XFreeModifiermap(mm);
  return out;
}

std::string key_name(Display* d, unsigned kc) {
  const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(kc), 0, 0);
  const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
  return name ? name : "keycode " + std::to_string(kc);
}

}  // namespace

std::vector<std::string> modifiers_down_on_real_keyboards(Display* d) {
  const std::set<unsigned> modifiers = combining_modifier_keycodes(d);
  std::set<unsigned> down;
  for (XDeviceId id : keyboards_of_kind(d, KeyboardKind::Real)) {
    std::optional<KeyBitmap> keys = keys_down_on(d, id);
    if (!keys) continue;
    for (unsigned kc : modifiers) {
      if (key_is_down(*keys, kc)) down.insert(kc);
    }
  }
  std::vector<std::string> names;
  for (unsigned kc : down) {
    std::string name = key_name(d, kc);
    // Different keycodes can carry the same keysym, so a name is added once, in order of its
    // lowest pressed keycode.
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace orlisk
