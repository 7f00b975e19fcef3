/*
 * Serves CLIPBOARD from the thread of an XSelectionThread, which hands each request to on_request
 * and calls answer_due to learn how long it may wait. on_request answers TARGETS at once and
 * queues data requests; answer_due sends those whose time has come. The targets and the queue are
 * used only by these callbacks once the thread has started, so they need no lock; the request
 * counter is atomic because tests read it.
 */
#include "support/slow_clipboard_owner.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <deque>

#include "support/x_selection_thread.h"

namespace orlisk::test {

using Clock = std::chrono::steady_clock;

struct SlowClipboardOwner::Impl {
  Display* d = nullptr;
  Atom clipboard = None, targets_atom = None;
  std::vector<std::pair<Atom, std::string>> targets;
  std::optional<std::chrono::milliseconds> delay;
  std::atomic<int> data_requests{0};

  // Requests waiting for their answer, oldest first; the first is answered
  // `delay` after the one before it went (or after it came, if later).
  std::deque<XSelectionRequestEvent> waiting;
  Clock::time_point next_due{};
  // Last: its thread stops before the state above goes.
  XSelectionThread x;

  void reply(const XSelectionRequestEvent& req, Atom property) { x.reply(req, property); }

  void answer(const XSelectionRequestEvent& req) {
    // A requestor that names no property gets the data under the target's name, as ICCCM asks for
    // old clients.
    const Atom property = req.property == None ? req.target : req.property;
    for (const auto& [atom, data] : targets) {
      if (atom != req.target) continue;
      XChangeProperty(d, req.requestor, property, atom, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
      return reply(req, property);
    }
    // None as the property tells the requestor that the target is refused.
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
    // Counted but not queued, so answer_due reads delay only when one is set.
    if (!delay) return;  // never
    if (waiting.empty()) next_due = std::max(next_due, Clock::now() + *delay);
    waiting.push_back(req);
  }

  // Answers what is due; returns how long until the next one (ms, -1: none).
  int answer_due() {
    while (!waiting.empty() && Clock::now() >= next_due) {
      answer(waiting.front());
      waiting.pop_front();
      // Counts from this answer, so queued requests go out one delay apart: with 400 ms, requests
      // at 0 and 100 ms are answered at about 400 and 800.
      next_due = Clock::now() + *delay;
    }
    if (waiting.empty()) return -1;
    // Rounded up, since 0.4 ms cut to 0 would make the caller come back before the answer is due.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next_due - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  }
};

SlowClipboardOwner::SlowClipboardOwner(std::vector<std::pair<std::string, std::string>> targets,
                                       std::optional<std::chrono::milliseconds> delay)
    : impl_(std::make_unique<Impl>()) {
  Impl& o = *impl_;
  o.delay = delay;
  o.d = o.x.display();
  if (!o.d) return;
  o.clipboard = o.x.atom("CLIPBOARD");
  o.targets_atom = o.x.atom("TARGETS");
  for (auto& [name, data] : targets) o.targets.emplace_back(o.x.atom(name.c_str()), std::move(data));
  if (!o.x.take(o.clipboard)) return;
  // Started last, as its callbacks read the atoms, targets and delay set above.
  o.x.start(
      [&o](const XEvent& ev) {
        if (ev.type == SelectionRequest) o.on_request(ev.xselectionrequest);
      },
      [&o] { return o.answer_due(); });
}

SlowClipboardOwner::~SlowClipboardOwner() = default;

bool SlowClipboardOwner::ok() const { return impl_->x.running(); }
int SlowClipboardOwner::data_requests() const { return impl_->data_requests; }

}  // namespace orlisk::test
