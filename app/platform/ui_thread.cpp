#include "app/platform/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include "app/platform/one_shot.h"

namespace orlisk {
namespace {

using Task = std::move_only_function<void()>;

struct Posted {
  Task fn;
  guint source_id = 0;
};

// Process-wide cells: the UI thread's id, whether its loop runs, and the
// tasks queued on it (kept so that ending the loop can destroy them).
// Never destroyed: detached workers may still post while the process exits
// and its static destructors run.
std::atomic<bool> g_loop_running{false};
std::mutex& g_mu = *new std::mutex;
std::thread::id g_ui_thread;
std::unordered_set<Posted*>& g_pending = *new std::unordered_set<Posted*>;

gboolean run_task(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  // The poster held g_mu while it queued the task: taking it once here
  // orders the task after all its poster did in a way that a race detector
  // sees too (GLib's own hand-off happens in code it cannot watch).
  { std::lock_guard lock(g_mu); }
  run_ui_guarded([posted] { posted->fn(); });
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  {
    std::lock_guard lock(g_mu);
    g_pending.erase(posted);
  }
  delete posted;
}

}  // namespace

void mark_ui_thread() {
  {
    std::lock_guard lock(g_mu);
    g_ui_thread = std::this_thread::get_id();
    g_loop_running.store(true);
  }
}

void mark_ui_loop_ended() {
  std::vector<guint> ids;
  {
    std::lock_guard lock(g_mu);
    g_loop_running.store(false);
    for (Posted* p : g_pending) ids.push_back(p->source_id);
  }
  // Sources dispatch only on this thread, so none of them can finish between
  // the copy above and its removal here.
  for (guint id : ids) {
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(source);
  }
}

void run_ui_guarded(const std::function<void()>& fn) {
  if (!run_guarded(fn)) {
    std::fflush(nullptr);
    std::_Exit(101);
  }
}

void fail_ui_thread(const Failure& failure) {
  report_failure(failure);
  std::fflush(nullptr);
  std::_Exit(101);
}

bool on_ui_thread() {
  std::lock_guard lock(g_mu);
  return g_ui_thread == std::this_thread::get_id();
}

bool ui_loop_running() { return g_loop_running.load(); }

bool post_to_ui(std::move_only_function<void()> fn) {
  auto* posted = new Posted{std::move(fn)};
  std::unique_lock lock(g_mu);
  if (!g_loop_running.load()) {
    lock.unlock();
    delete posted;
    return false;
  }
  // Registered under the lock so that free_task (which takes it) cannot see
  // the task before its id is recorded.
  g_pending.insert(posted);
  posted->source_id = g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, posted, &free_task);
  return true;
}

namespace detail {

bool run_on_ui_and_wait(std::move_only_function<void()> fn) {
  if (on_ui_thread()) {
    fn();
    return true;
  }
  // The task answers after fn ran; a task destroyed unrun (the loop ended)
  // closes the cell instead, which also wakes the waiter.
  auto ran = std::make_shared<OneShot<bool>>();
  bool posted = post_to_ui([sender = OneShotSender<bool>(ran), fn = std::move(fn)]() mutable {
    fn();
    sender.send(true);
  });
  if (!posted) return false;
  return ran->wait().has_value();
}

}  // namespace detail

bool run_on_ui_void(std::move_only_function<void()> fn) {
  return detail::run_on_ui_and_wait(std::move(fn));
}

}  // namespace orlisk
