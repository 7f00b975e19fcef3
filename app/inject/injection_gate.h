// The gate every synthetic keystroke passes, so quitting never leaves a key
// held down in the X server.
//
// A paste or typing run on the dictation worker (a detached thread) holds an
// InjectionScope while it presses keys; before each press it asks may_press.
// At quit, close_injection_gate() refuses every later press, lets a run in
// progress release what it holds and waits (bounded) until none is left, so
// the process never ends between a key's press and its release.
//
//   auto scope = InjectionScope::enter();          // worker
//   if (!scope) return fail(...);                  // quitting: send nothing
//   if (!scope->may_press()) return fail(...);     // before each press
//   ...
//   close_injection_gate(std::chrono::seconds(1)); // UI thread, at quit
//
// Process-wide cell: the count of scopes and whether the gate is closed
// (never destroyed: detached workers may leave their scopes while the
// process exits). Thread rule: any thread.
#pragma once

#include <chrono>
#include <optional>

namespace orlisk {

class InjectionScope {
 public:
  // A scope, or nothing when the gate is closed.
  static std::optional<InjectionScope> enter();
  InjectionScope(InjectionScope&& other) noexcept;
  InjectionScope& operator=(InjectionScope&&) = delete;
  InjectionScope(const InjectionScope&) = delete;
  ~InjectionScope();

  // False once the gate is closed: the run must release what it holds and
  // stop.
  bool may_press() const;
  // Waits `d`, or less when the gate closes meanwhile (a quit does not wait
  // out a pause between key presses); then may_press().
  bool pause(std::chrono::milliseconds d) const;

 private:
  InjectionScope() = default;
  bool active_ = true;
};

// Closes the gate for good and waits until no scope is left or `bound`
// passes. Returns whether every scope was left in time.
bool close_injection_gate(std::chrono::milliseconds bound);

// Reopens the gate (tests that quit more than once in one process).
void test_reopen_injection_gate();

}  // namespace orlisk
