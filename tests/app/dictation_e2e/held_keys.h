// Whether the X server holds a modifier key down (kept apart from the tests:
// Xlib's macros clash with our names).
#pragma once

namespace orlisk::test {

// Whether Control, Shift, Alt or Super is down; false without a display.
bool any_modifier_held();

}  // namespace orlisk::test
