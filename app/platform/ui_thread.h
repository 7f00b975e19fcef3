// The GTK event-loop thread and how other threads reach it.
//
// GTK and WebKit objects are touched only on the thread that runs the GTK
// main loop (the "UI thread"). Other threads hand it work with post_to_ui(),
// which is built on g_idle_add_full with a GDestroyNotify that frees the
// closure, so a task that never runs is still destroyed. Once the loop has
// ended (mark_ui_loop_ended), posting fails cleanly and returns false, and
// the tasks still queued are destroyed unrun, so run_on_ui waiters wake up.
// Tasks run in the order they were posted. An exception escaping a task is
// reported to the failure hook (app/platform/threads.h) and ends the process
// with code 101.
//
//   post_to_ui([id] { if (auto* w = find_window(id)) w->show(); });
//   std::string text = run_on_ui<std::string>([] { return read_clipboard(); });
//
// Thread rule: every function here may be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "app/platform/threads.h"

namespace orlisk {

// Records the calling thread as the UI thread and the loop as running.
// Called by whoever runs the GTK main loop, before it starts.
void mark_ui_thread();
// Marks the loop as ended: later posts fail and the tasks still queued are
// destroyed unrun. Called on the UI thread after the loop returns.
void mark_ui_loop_ended();
// Whether the calling thread is the UI thread.
bool on_ui_thread();
// Whether a UI loop is running (marked and not ended).
bool ui_loop_running();

// Queues fn to run once on the UI thread. Returns false (and destroys fn)
// when no loop runs.
bool post_to_ui(std::move_only_function<void()> fn);

// Runs fn on the UI thread and waits for its result; runs it directly when
// called on the UI thread. Returns nothing when no loop runs, or when the
// loop ended before fn ran.
template <class T>
std::optional<T> run_on_ui(std::move_only_function<T()> fn);
bool run_on_ui_void(std::move_only_function<void()> fn);

// Runs fn (a callback on the UI thread); when it throws, the failure is
// reported and the process ends with code 101, since nothing is safe to run
// on the event loop's thread after it failed.
void run_ui_guarded(const std::function<void()>& fn);
// Reports failure and ends the process with code 101 (streams flushed).
[[noreturn]] void fail_ui_thread(const Failure& failure);

// Implementation details follow.
namespace detail {
bool run_on_ui_and_wait(std::move_only_function<void()> fn);
}

template <class T>
std::optional<T> run_on_ui(std::move_only_function<T()> fn) {
  std::optional<T> out;
  bool ran = detail::run_on_ui_and_wait([&] { out.emplace(fn()); });
  if (!ran) return std::nullopt;
  return out;
}

}  // namespace orlisk
