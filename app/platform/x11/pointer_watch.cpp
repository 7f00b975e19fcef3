/*
 * Pairs pointer queries with a blocking wait on one private X connection. Opening selects raw
 * motion on the root window and creates a pipe; the wait then polls the X socket and the pipe
 * together, so motion or a byte from another thread ends it. An opcode of -1 marks a watch without
 * raw motion, whose wait never blocks.
 */
#include "app/platform/x11/pointer_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

// Last: Xlib defines Status as a macro; ours is orlisk::Status.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#undef Status

namespace orlisk {

Result<std::unique_ptr<PointerWatch>> PointerWatch::open() {
  Result<XConnection> x = XConnection::open();
  if (!x) return fail(std::move(x).error());
  int fds[2];
  // Non-blocking at both ends: the read loop in wait_for_motion stops once the pipe is empty, and
  // wake never stalls its caller.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::strerror(errno));

  Display* d = x->get();
  // XIQueryVersion overwrites 2.2 with what the server supports: 2.1 gives 201 and passes, 2.0
  // gives 200 and does not.
  int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
  // Raw events reach a client that asked for 2.1 or later even while
  // another client grabs the pointer.
  bool xi2 = XQueryExtension(d, "XInputExtension", &opcode, &event, &error) &&
             XIQueryVersion(d, &major, &minor) == Success && major * 100 + minor >= 201;
  if (xi2) {
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XISetMask(bits.data(), XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
    // The round trip brings back a rejected selection now, before the opcode is stored.
    xi2 = !x->sync_errors();
  }
  return std::unique_ptr<PointerWatch>(
      new PointerWatch(std::move(*x), fds[0], fds[1], xi2 ? opcode : -1));
}

PointerWatch::PointerWatch(XConnection x, int wake_read, int wake_write, int xi_opcode)
    : x_(std::move(x)), wake_read_(wake_read), wake_write_(wake_write), xi_opcode_(xi_opcode) {}

PointerWatch::~PointerWatch() = default;

Result<std::optional<PointerSpot>> PointerWatch::query(unsigned long window) {
  ::Window root = 0, child = 0;
  PointerSpot spot;
  int win_x = 0, win_y = 0;
  unsigned int mask = 0;
  const Bool same_screen = XQueryPointer(x_.get(), window, &root, &child, &spot.root_x,
                                         &spot.root_y, &win_x, &win_y, &mask);
  // The reply came back, so an error of the request has arrived too.
  if (std::optional<std::string> error = x_.take_errors()) return fail(*error);
  if (!same_screen) return std::optional<PointerSpot>();
  // With the pointer at root x 500 and 120 inside the window, the window's left edge is at 380.
  spot.window_x = spot.root_x - win_x;
  spot.window_y = spot.root_y - win_y;
  return std::optional<PointerSpot>(spot);
}

bool PointerWatch::drain_events() {
  bool moved = false;
  Display* d = x_.get();
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.xcookie.type == GenericEvent && ev.xcookie.extension == xi_opcode_ &&
        ev.xcookie.evtype == XI_RawMotion) {
      moved = true;
    }
  }
  return moved;
}

void PointerWatch::wait_for_motion() {
  if (!hears_motion()) return;
  for (;;) {
    // Must precede poll: a query's reply may have pulled motion events into Xlib's queue, where
    // the socket no longer shows them.
    if (drain_events()) return;
    std::array<pollfd, 2> fds{{{ConnectionNumber(x_.get()), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) {
      char buf[64];
      // Empties the pipe, so several wakes end one wait.
      while (::read(wake_read_.get(), buf, sizeof buf) > 0) {
      }
      drain_events();
      return;
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

void PointerWatch::wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  (void)!::write(wake_write_.get(), &byte, 1);
}

}  // namespace orlisk
