#include "app/platform/x11/x_connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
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

// Process-wide cells: whether the process is ending, and how many threads
// are inside an open or close. Opening and closing take Xlib's process-wide
// lock, which libX11 frees from its own destructor as the process exits; a
// detached dictation worker that drops the last key sender while the
// process exits would close its connection on a freed lock. So once the
// process ends, connections are left open for the system to close, and the
// exit waits (briefly) for a close already under way.
std::atomic<bool> g_ending{false};
std::atomic<int> g_inside{0};
constexpr std::chrono::seconds kExitWait{1};

// Enters an open or close; false once the process is ending. (Sequentially
// consistent: either the exit sees this thread inside, or this thread sees
// the exit.)
bool enter_global() {
  g_inside.fetch_add(1);
  if (!g_ending.load()) return true;
  g_inside.fetch_sub(1);
  return false;
}

void leave_global() { g_inside.fetch_sub(1); }

void end_x_connections() {
  g_ending.store(true);
  const auto deadline = std::chrono::steady_clock::now() + kExitWait;
  while (g_inside.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Registered before our first connection opens, so it runs before the
// libraries' own destructors.
void watch_for_exit() {
  static const bool registered = std::atexit(&end_x_connections) == 0;
  (void)registered;
}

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
  watch_for_exit();
  if (!enter_global()) return fail("cannot open X display: the program is ending");
  Display* d = XOpenDisplay(nullptr);
  if (d) install_handler();
  leave_global();
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    return fail("cannot open X display " + std::string(name ? name : "(DISPLAY unset)"));
  }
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
  // While the process ends the system closes the connection.
  if (enter_global()) {
    XCloseDisplay(display_);
    leave_global();
  }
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
