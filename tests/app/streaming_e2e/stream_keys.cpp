/*
 * Each lookup uses its own short-lived X connection; a keysym bound to no key also gives 0.
 */
#include "tests/app/streaming_e2e/stream_keys.h"

#include <X11/Xlib.h>

namespace orlisk::test {

unsigned stream_keycode(const char* keysym_name) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  unsigned code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
  XCloseDisplay(d);
  return code;
}

}  // namespace orlisk::test
