// The X side of the tests' selection owners (the clipboard manager, the
// slow clipboard owner): an X connection of its own with a 1x1 window, and a
// thread that hands every event of that connection to the owner until the
// object is dropped. The owner answers selection requests with reply().
//
//   XSelectionThread x;
//   if (!x.display() || !x.take(x.atom("CLIPBOARD"))) return;
//   x.start([&](const XEvent& ev) { if (ev.type == SelectionRequest) ... x.reply(...); });
//
// Include it below our own headers: Xlib defines Status as a macro.
//
// Thread rule: construct, take() and start() on one thread; from start() on,
// the connection belongs to the event thread: the handlers run there and
// only they call the other methods. Dropping it stops and joins the thread
// first, so a member declared after the state its handlers use goes first.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orlisk::test {

class XSelectionThread {
 public:
  XSelectionThread();  // display() is null when there is no display
  ~XSelectionThread();
  XSelectionThread(const XSelectionThread&) = delete;
  XSelectionThread& operator=(const XSelectionThread&) = delete;

  Display* display() const { return display_; }
  Window window() const { return window_; }
  Atom atom(const char* name) const;

  // Makes the window the owner of `selection`; whether it is now.
  bool take(Atom selection);

  // Starts the event thread: `on_event` for every event, then `due` (when
  // set) once the queue is empty, which returns how many milliseconds the
  // owner has until it must act (negative: nothing planned). False when
  // there is no display or no thread could start.
  bool start(std::function<void(const XEvent&)> on_event, std::function<int()> due = {});
  bool running() const { return thread_.joinable(); }

  // Sends the SelectionNotify that answers `request`: the data is in
  // `property`, or refused with None.
  void reply(const XSelectionRequestEvent& request, Atom property);

 private:
  void run();

  Display* display_ = nullptr;
  Window window_ = 0;
  int wake_[2] = {-1, -1};
  std::function<void(const XEvent&)> on_event_;
  std::function<int()> due_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orlisk::test
