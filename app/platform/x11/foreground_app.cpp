/*
 * Asks the X server for the focused window, climbs the window tree to the first process id and
 * resolves that id through /proc to a file name. Both property reads, the active window and the
 * pid, go through long_property. A step that finds nothing ends the search with an empty result,
 * and no state is kept between calls.
 */
#include "app/platform/x11/foreground_app.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status

#include <filesystem>
#include <system_error>

#include "app/platform/x11/x_connection.h"

namespace orlisk {
namespace {

// One CARDINAL or WINDOW property value of 32 bits; none when absent.
std::optional<unsigned long> long_property(Display* d, Window w, Atom prop, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, type, &actual, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (data && actual == type && format == 32 && count == 1) {
    // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so a read through a
    // 32-bit type would not match the buffer's layout.
    value = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return value;
}

Window focused_window(Display* d) {
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  if (auto w = long_property(d, DefaultRootWindow(d), active, XA_WINDOW); w && *w != None) {
    return static_cast<Window>(*w);
  }
  Window focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // PointerRoot is a focus mode, not a window id, so it must not reach the property and tree
  // requests.
  return focus == PointerRoot ? None : focus;
}

}  // namespace

std::string exe_file_name(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  // "/usr/bin/cat" has its last slash at 8, so the name starts at 9; a path ending in a separator
  // gives an empty string.
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::optional<std::string> foreground_app_exe() {
  auto x = XConnection::open();
  if (!x) return std::nullopt;
  Display* d = x->get();
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Window w = focused_window(d);
  // The focus may sit on a child of the program's top-level window.
  std::optional<unsigned long> pid;
  for (int depth = 0; w != None && depth < 32 && !pid; ++depth) {
    pid = long_property(d, w, pid_atom, XA_CARDINAL);
    if (pid) break;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    // Stops below the root window, which belongs to no single program; the depth limit bounds the
    // number of server round trips.
    if (parent == root) break;
    w = parent;
  }
  x->sync_errors();  // a window that vanished meanwhile is no failure of ours
  if (!pid || *pid == 0) return std::nullopt;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe", ec);
  if (ec) return std::nullopt;
  return exe_file_name(exe.string());
}

}  // namespace orlisk
