// Whether the X server holds a modifier key down (kept apart from the tests:
// Xlib's macros clash with our names).
#pragma once

#include <vector>

namespace orlisk::test {

// Whether Control, Shift, Alt or Super is down; false without a display.
bool any_modifier_held();
// Every keycode the X server holds down now (its core keymap, which merges
// all keyboards); empty without a display.
std::vector<unsigned> held_keycodes();
// The X keycode of a keysym name ("Control_L"); 0 without a display.
unsigned keycode_of(const char* keysym_name);

}  // namespace orlisk::test
