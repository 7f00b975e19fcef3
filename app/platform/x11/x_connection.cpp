#include "app/platform/x11/x_connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace orlisk {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// Process-wide cell: our connections and their first unread error; the
// handler that was installed before ours. Never destroyed: a detached
// dictation worker may still close its connection while the process exits
// and its static destructors run.
std::mutex& g_mu = *new std::mutex;
std::map<Display*, std::optional<std::string>>& g_errors =
    *new std::map<Display*, std::optional<std::string>>;
Handler g_previous = nullptr;

std::string describe(Display* d, const XErrorEvent& e) {
  char text[128] = {};
  XGetErrorText(d, e.error_code, text, sizeof text);
  char request[64] = {};
  const std::string code = std::to_string(e.request_code);
  XGetErrorDatabaseText(d, "XRequest", code.c_str(), code.c_str(), request, sizeof request);
  return std::string(text) + " (" + request + ")";
}

int on_x_error(Display* d, XErrorEvent* e) {
  Handler previous;
  {
    std::lock_guard lock(g_mu);
    auto it = g_errors.find(d);
    if (it != g_errors.end()) {
      if (!it->second) it->second = describe(d, *e);
      return 0;
    }
    previous = g_previous;
  }
  return previous ? previous(d, e) : 0;
}

// Puts our handler on top; GTK may have replaced it since the last open.
void install_handler() {
  std::lock_guard lock(g_mu);
  Handler before = XSetErrorHandler(&on_x_error);
  if (before != &on_x_error) g_previous = before;
}

}  // namespace

Result<XConnection> XConnection::open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    return fail("cannot open X display " + std::string(name ? name : "(DISPLAY unset)"));
  }
  install_handler();
  {
    std::lock_guard lock(g_mu);
    g_errors[d] = std::nullopt;
  }
  return XConnection(d);
}

XConnection::XConnection(XConnection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

XConnection& XConnection::operator=(XConnection&& other) noexcept {
  if (this != &other) {
    close();
    display_ = std::exchange(other.display_, nullptr);
  }
  return *this;
}

XConnection::~XConnection() { close(); }

void XConnection::close() {
  if (!display_) return;
  XCloseDisplay(display_);
  std::lock_guard lock(g_mu);
  g_errors.erase(display_);
  display_ = nullptr;
}

std::optional<std::string> XConnection::sync_errors() {
  XSync(display_, False);
  return take_errors();
}

std::optional<std::string> XConnection::take_errors() {
  std::lock_guard lock(g_mu);
  return std::exchange(g_errors[display_], std::nullopt);
}

std::vector<unsigned> keycodes_without_keysyms(Display* d) {
  int min = 0, max = 0;
  XDisplayKeycodes(d, &min, &max);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  std::vector<unsigned> out;
  if (!map) return out;
  for (int kc = min; kc <= max; ++kc) {
    const KeySym* syms = map + static_cast<std::ptrdiff_t>(kc - min) * per;
    if (std::all_of(syms, syms + per, [](KeySym s) { return s == NoSymbol; })) {
      out.push_back(static_cast<unsigned>(kc));
    }
  }
  XFree(map);
  return out;
}

}  // namespace orlisk
