#include "support/slow_clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <thread>

namespace orlisk::test {

using Clock = std::chrono::steady_clock;

struct SlowClipboardOwner::Impl {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard = None, targets_atom = None;
  std::vector<std::pair<Atom, std::string>> targets;
  std::optional<std::chrono::milliseconds> delay;
  int wake[2] = {-1, -1};
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int> data_requests{0};
  bool owned = false;

  // Requests waiting for their answer, oldest first; the first is answered
  // `delay` after the one before it went (or after it came, if later).
  std::deque<XSelectionRequestEvent> waiting;
  Clock::time_point next_due{};

  void reply(const XSelectionRequestEvent& req, Atom property) {
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.display = req.display;
    ev.xselection.requestor = req.requestor;
    ev.xselection.selection = req.selection;
    ev.xselection.target = req.target;
    ev.xselection.property = property;
    ev.xselection.time = req.time;
    XSendEvent(d, req.requestor, False, 0, &ev);
  }

  void answer(const XSelectionRequestEvent& req) {
    const Atom property = req.property == None ? req.target : req.property;
    for (const auto& [atom, data] : targets) {
      if (atom != req.target) continue;
      XChangeProperty(d, req.requestor, property, atom, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
      return reply(req, property);
    }
    reply(req, None);
  }

  void on_request(const XSelectionRequestEvent& req) {
    if (req.selection != clipboard) return reply(req, None);
    if (req.target == targets_atom) {
      std::vector<Atom> list{targets_atom};
      for (const auto& t : targets) list.push_back(t.first);
      const Atom property = req.property == None ? req.target : req.property;
      XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
      return reply(req, property);
    }
    ++data_requests;
    if (!delay) return;  // never
    if (waiting.empty()) next_due = std::max(next_due, Clock::now() + *delay);
    waiting.push_back(req);
  }

  // Answers what is due; returns how long until the next one (ms, -1: none).
  int answer_due() {
    while (!waiting.empty() && Clock::now() >= next_due) {
      answer(waiting.front());
      waiting.pop_front();
      next_due = Clock::now() + *delay;
    }
    if (waiting.empty()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next_due - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  }

  void run() {
    const int xfd = ConnectionNumber(d);
    while (!stop) {
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionRequest) on_request(ev.xselectionrequest);
      }
      const int wait_ms = answer_due();
      XFlush(d);
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      ::poll(fds, 2, wait_ms < 0 ? 100 : std::min(wait_ms, 100));
    }
  }
};

SlowClipboardOwner::SlowClipboardOwner(std::vector<std::pair<std::string, std::string>> targets,
                                       std::optional<std::chrono::milliseconds> delay)
    : impl_(std::make_unique<Impl>()) {
  Impl& o = *impl_;
  o.delay = delay;
  o.d = XOpenDisplay(nullptr);
  if (!o.d) return;
  o.w = XCreateSimpleWindow(o.d, DefaultRootWindow(o.d), 0, 0, 1, 1, 0, 0, 0);
  o.clipboard = XInternAtom(o.d, "CLIPBOARD", False);
  o.targets_atom = XInternAtom(o.d, "TARGETS", False);
  for (auto& [name, data] : targets) {
    o.targets.emplace_back(XInternAtom(o.d, name.c_str(), False), std::move(data));
  }
  XSetSelectionOwner(o.d, o.clipboard, o.w, CurrentTime);
  XSync(o.d, False);
  if (XGetSelectionOwner(o.d, o.clipboard) != o.w) return;
  if (::pipe(o.wake) != 0) return;
  o.owned = true;
  o.thread = std::thread([&o] { o.run(); });
}

SlowClipboardOwner::~SlowClipboardOwner() {
  Impl& o = *impl_;
  if (o.thread.joinable()) {
    o.stop = true;
    (void)!::write(o.wake[1], "x", 1);
    o.thread.join();
  }
  for (int fd : o.wake) {
    if (fd >= 0) ::close(fd);
  }
  if (o.d) XCloseDisplay(o.d);
}

bool SlowClipboardOwner::ok() const { return impl_->owned && impl_->thread.joinable(); }
int SlowClipboardOwner::data_requests() const { return impl_->data_requests; }

}  // namespace orlisk::test
