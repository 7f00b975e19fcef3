// UiTimer: one call on the UI thread after a delay, as a timeout source of
// the GLib main context the UI thread runs (the default one), so a waiting
// call costs no thread. The timer keeps at most one pending source: starting
// it again replaces the call that was waiting, and destroying the timer
// removes the source, so nothing runs once its owner is gone.
//
//   class Blinker {
//     UiTimer reset_;                      // removed with the Blinker
//     void flash() { reset_.start(2000ms, [weak] { if (auto s = weak.lock()) s->rest(); }); }
//   };
//
// The call owns what it captures and is destroyed with its source (run or
// not): a call that needs its owner captures a weak reference, since the
// owner may go on another thread while the call waits. A call does not run
// while the UI thread's loop is not iterating (before it starts, after it
// ended).
//
// Thread rule: start, cancel and the destructor from any thread; the call
// runs on the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace orlisk {

class UiTimer {
 public:
  UiTimer();
  ~UiTimer();
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;

  // Runs fn on the UI thread once `delay` has passed, in place of the call
  // still waiting (which is dropped unrun).
  void start(std::chrono::milliseconds delay, std::move_only_function<void()> fn);
  // Drops the waiting call, if any.
  void cancel();
  // Whether a call is waiting.
  bool pending() const;

  // Implementation details follow.
  struct State;

 private:
  // Shared with the waiting call, which may run on the UI thread while the
  // timer goes on another one.
  const std::shared_ptr<State> state_;
};

}  // namespace orlisk
