// The desktop the program starts in. Orlisk needs an X11 display: its
// hotkey, the foreground-program detection and typing all go through X11.
// Without a display it says so on standard error and ends; in a Wayland
// session (DISPLAY pointing to XWayland) it runs on X11 and tells the user
// once per start that those reach only X11 programs.
//
//   if (Status s = require_x11_display(); !s) { report_no_display(s.error()); return 1; }
//   select_x11_backend();
//   if (wayland_session(env)) ... kWaylandNotice ...
//
// Thread rule: main thread, before the event loop starts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/error.h"

namespace orlisk {

inline constexpr int kNoDisplayExitCode = 1;

inline constexpr const char* kWaylandNoticeTitle = "Орлиск — сеанс Wayland";
inline constexpr const char* kWaylandNotice =
    "Орлиск работает через XWayland. Горячая клавиша, определение активной программы и ввод "
    "текста действуют только в программах X11: в программах Wayland они не сработают.";

// Opens and closes a connection to $DISPLAY. Fails with "cannot open X
// display" and the display's name (or that DISPLAY is unset).
Status require_x11_display();

// What start-up writes to standard error when there is no display: the
// cause and that Orlisk needs an X11 desktop. Ends with a line feed.
std::string no_display_message(const Error& cause);

// Makes GTK use its X11 back end, so the program's windows live on the
// same display as its hotkey, detection and typing. Before GTK starts.
void select_x11_backend();

// Reads one environment variable; nothing when unset.
using EnvReader = std::function<std::optional<std::string>(const char*)>;
// Whether the session is a Wayland one (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland"). The default reads the process environment.
bool wayland_session(const EnvReader& env = {});

}  // namespace orlisk
