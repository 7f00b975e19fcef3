/*
 * Each query opens its own display connection and closes it before returning, so no Xlib state is
 * shared between calls and callers see plain numbers only.
 */
#include "support/held_keys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace orlisk::test {

bool any_modifier_held() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  char keys[32] = {};
  XQueryKeymap(d, keys);
  bool held = false;
  for (KeySym sym : {XK_Control_L, XK_Control_R, XK_Shift_L, XK_Shift_R, XK_Alt_L, XK_Super_L}) {
    KeyCode code = XKeysymToKeycode(d, sym);
    // The keymap holds one bit per keycode: code 37 is bit 5 of byte 4. Code 0 means the layout
    // has no key for that keysym.
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) held = true;
  }
  XCloseDisplay(d);
  return held;
}

std::vector<unsigned> held_keycodes() {
  std::vector<unsigned> out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  char keys[32] = {};
  XQueryKeymap(d, keys);
  // X keycodes run from 8 to 255.
  for (unsigned code = 8; code < 256; ++code) {
    if (keys[code / 8] & (1 << (code % 8))) out.push_back(code);
  }
  XCloseDisplay(d);
  return out;
}

unsigned keycode_of(const char* keysym_name) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  unsigned code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
  XCloseDisplay(d);
  return code;
}

}  // namespace orlisk::test
