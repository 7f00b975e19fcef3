// HotkeyQueue: the unbounded channel of hotkey edges from the keyboard-hook
// thread to the dictation loop. Sending never blocks the hook; the loop
// drains everything pending once per pass without waiting, and while it has
// nothing to time it sleeps in wait_for_edge, which a push or a close ends
// at once. After close() no wait blocks any more (the loop is stopping).
//
// Thread rule: shared by std::shared_ptr; push and drain may be called from
// any thread and hold the queue's mutex only for the append or the swap.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/dictation/engine_ports.h"

namespace orlisk {

class HotkeyQueue {
 public:
  void push(HotkeyEdge edge) {
    {
      std::lock_guard lock(mu_);
      pending_.push_back(edge);
    }
    arrived_.notify_one();
  }
  // Returns when an edge is pending (at once if one is) or once the queue
  // is closed.
  void wait_for_edge() {
    std::unique_lock lock(mu_);
    arrived_.wait(lock, [this] { return closed_ || !pending_.empty(); });
  }
  // Ends every wait, now and later.
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    arrived_.notify_all();
  }
  // Everything sent since the last drain, oldest first.
  std::vector<HotkeyEdge> drain() {
    std::vector<HotkeyEdge> out;
    std::lock_guard lock(mu_);
    out.swap(pending_);
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<HotkeyEdge> pending_;  // guarded by mu_
  bool closed_ = false;              // guarded by mu_
};

}  // namespace orlisk
