/*
 * Checks that an X11 display can be opened, words the message for when it cannot, restricts GDK to
 * X11 and detects a Wayland session from the environment. The back end has to be chosen before GTK
 * opens its display.
 */
#include "app/startup/desktop_session.h"

#include <gdk/gdk.h>

#include <cstdlib>

#include "app/platform/x11/x_connection.h"

namespace orlisk {

Status require_x11_display() {
  auto x = XConnection::open();
  if (!x) return fail(x.error());
  return {};
}

std::string no_display_message(const Error& cause) {
  return "Orlisk: " + cause.chain() +
         ".\nOrlisk needs an X11 desktop session (Xorg, or XWayland under Wayland): start it "
         "from a terminal inside that desktop, or set DISPLAY to its display.\n";
}

void select_x11_backend() { gdk_set_allowed_backends("x11"); }

bool wayland_session(const EnvReader& env) {
  auto read = env ? env : [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  auto wayland_display = read("WAYLAND_DISPLAY");
  if (wayland_display && !wayland_display->empty()) return true;
  // An unset variable compares unequal, and an empty WAYLAND_DISPLAY falls through to here.
  return read("XDG_SESSION_TYPE") == std::optional<std::string>("wayland");
}

}  // namespace orlisk
