/*
 * Keeps a count of live scopes and a closed flag under one mutex, so a scope is either counted
 * before the gate closes or refused. Closing wakes paused runs through one condition variable,
 * then waits on the other until scope destructors have brought the count to zero.
 */
#include "app/inject/injection_gate.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace orlisk {
namespace {

struct Gate {
  std::mutex mu;
  std::condition_variable left;     // a scope was left
  std::condition_variable closing;  // the gate closed
  int scopes = 0;       // guarded by mu
  bool closed = false;  // guarded by mu
};

// Process-wide cell, never destroyed (see the header).
Gate& gate() {
  static Gate& g = *new Gate;
  return g;
}

}  // namespace

std::optional<InjectionScope> InjectionScope::enter() {
  Gate& g = gate();
  std::lock_guard lock(g.mu);
  if (g.closed) return std::nullopt;
  ++g.scopes;
  return InjectionScope();
}

// Hands over the duty to decrement, so one enter() is matched by one decrement however often the
// scope is moved.
InjectionScope::InjectionScope(InjectionScope&& other) noexcept
    : active_(std::exchange(other.active_, false)) {}

InjectionScope::~InjectionScope() {
  if (!active_) return;
  Gate& g = gate();
  {
    std::lock_guard lock(g.mu);
    --g.scopes;
  }
  g.left.notify_all();
}

bool InjectionScope::may_press() const {
  Gate& g = gate();
  std::lock_guard lock(g.mu);
  return !g.closed;
}

bool InjectionScope::pause(std::chrono::milliseconds d) const {
  Gate& g = gate();
  std::unique_lock lock(g.mu);
  // wait_for returns the predicate, true once closed, hence the negation; a gate already closed
  // returns false without waiting.
  return !g.closing.wait_for(lock, d, [&] { return g.closed; });
}

bool close_injection_gate(std::chrono::milliseconds bound) {
  Gate& g = gate();
  std::unique_lock lock(g.mu);
  g.closed = true;
  g.closing.notify_all();
  return g.left.wait_for(lock, bound, [&] { return g.scopes == 0; });
}

void test_reopen_injection_gate() {
  Gate& g = gate();
  std::lock_guard lock(g.mu);
  g.closed = false;
}

}  // namespace orlisk
