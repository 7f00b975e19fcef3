// The executable file name of the program that owns the focused window,
// for choosing the application profile of a dictation.
//
// The window is the window manager's _NET_ACTIVE_WINDOW, or the X input
// focus when there is none; its process is the _NET_WM_PID of that window
// or of the nearest ancestor that has one; the name is the last component
// of /proc/PID/exe.
//
// Thread rule: any thread; each call uses an X connection of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

// E.g. "firefox-esr"; none on any failure (no display, nothing focused, a
// window without _NET_WM_PID, a process of another user).
std::optional<std::string> foreground_app_exe();

// The part of a path after its last "/" or "\"; the whole text when it has
// neither.
std::string exe_file_name(std::string_view path);

}  // namespace orlisk
