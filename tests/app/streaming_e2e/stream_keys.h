// The X keycode of a key by its keysym name, kept apart from the tests:
// Xlib's macros clash with our names.
#pragma once

namespace orlisk::test {

// The keycode of "Control_L" and the like; 0 without a display.
unsigned stream_keycode(const char* keysym_name);

}  // namespace orlisk::test
