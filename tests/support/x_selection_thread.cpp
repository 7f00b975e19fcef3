/*
 * Runs an X connection on a background thread that alternates between draining events and sleeping
 * in poll(). The sleep ends on X traffic, on a byte in the wake pipe or on a timeout. The
 * destructor uses that pipe to end the thread before it closes the descriptors and the display,
 * which the loop uses until it returns.
 */
#include "support/x_selection_thread.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace orlisk::test {

namespace {
// The longest the thread sleeps before it looks at its stop flag again.
constexpr int kLongestWaitMs = 100;
}  // namespace

XSelectionThread::XSelectionThread() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
}

XSelectionThread::~XSelectionThread() {
  if (thread_.joinable()) {
    // Set before the wake byte is written, so the woken loop sees it and ends.
    stop_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
  }
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  if (display_) XCloseDisplay(display_);
}

Atom XSelectionThread::atom(const char* name) const { return XInternAtom(display_, name, False); }

bool XSelectionThread::take(Atom selection) {
  XSetSelectionOwner(display_, selection, window_, CurrentTime);
  XSync(display_, False);
  return XGetSelectionOwner(display_, selection) == window_;
}

bool XSelectionThread::start(std::function<void(const XEvent&)> on_event,
                             std::function<int()> due) {
  if (!display_ || thread_.joinable() || ::pipe(wake_) != 0) return false;
  on_event_ = std::move(on_event);
  due_ = std::move(due);
  thread_ = std::thread([this] { run(); });
  return true;
}

void XSelectionThread::reply(const XSelectionRequestEvent& request, Atom property) {
  XEvent ev{};
  ev.xselection.type = SelectionNotify;
  ev.xselection.display = request.display;
  ev.xselection.requestor = request.requestor;
  ev.xselection.selection = request.selection;
  ev.xselection.target = request.target;
  ev.xselection.property = property;
  ev.xselection.time = request.time;
  // Only queued here; when called from a handler, it goes out at the latest with the flush in
  // run().
  XSendEvent(display_, request.requestor, False, 0, &ev);
}

void XSelectionThread::run() {
  const int xfd = ConnectionNumber(display_);
  while (!stop_) {
    // Empties Xlib's own queue first: events already read from the socket would not wake poll().
    while (XPending(display_)) {
      XEvent ev;
      XNextEvent(display_, &ev);
      on_event_(ev);
    }
    const int due_ms = due_ ? due_() : -1;
    XFlush(display_);
    // Sleeps 30 ms for a due time of 30, but 100 ms for 250 or -1.
    pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    ::poll(fds, 2, due_ms < 0 ? kLongestWaitMs : std::min(due_ms, kLongestWaitMs));
  }
}

}  // namespace orlisk::test
