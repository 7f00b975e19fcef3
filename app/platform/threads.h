// Named threads and the failure hook.
//
// Every thread of the program is started through spawn_detached or
// spawn_joinable: the thread gets its name (the log keeps the full name;
// the kernel's copy is cut to 15 bytes), and an exception escaping its
// body is caught and reported to the failure hook instead of killing the
// process unseen. run_guarded does the same for a callback on an existing
// thread (GTK callbacks, so no exception crosses into C code).
//
//   spawn_detached("whisper-idle-unload", [engine] { engine->idle_loop(); });
//
// Process-wide cell: the failure hook (set once by start-up; the default
// writes the report to standard error). Thread rule: any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "core/error.h"

namespace orlisk {

// One unexpected internal failure.
struct Failure {
  std::string location;  // "file:line:column", or "<unknown>"
  std::string thread;    // the thread's name, or "<unnamed>"
  std::string message;   // the failure's text, or "<non-string panic>"
};

using FailureHook = std::function<void(const Failure&)>;

// Replaces the failure hook; returns the one installed before.
FailureHook set_failure_hook(FailureHook hook);
// Reports a failure to the hook.
void report_failure(const Failure& failure);

// Names the calling thread.
void set_thread_name(std::string_view name);
// The calling thread's name, or "<unnamed>".
std::string current_thread_name();

// Runs fn on this thread; an escaping exception is reported and swallowed.
// Returns false when fn failed.
bool run_guarded(const std::function<void()>& fn);

// Starts a detached named thread. Fails when the thread cannot be created.
Status spawn_detached(std::string name, std::function<void()> fn);
// How a service starts its detached threads: spawn_detached in the program;
// tests pass one that refuses, to see the failure handled.
using DetachedSpawner = std::function<Status(std::string name, std::function<void()> fn)>;
// Starts a named thread that the caller joins.
Result<std::thread> spawn_joinable(std::string name, std::function<void()> fn);

}  // namespace orlisk

