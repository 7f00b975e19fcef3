#include "app/platform/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orlisk {
namespace {

// Process-wide cells: the UI thread's id and whether its loop runs.
std::atomic<bool> g_loop_running{false};
std::mutex g_thread_mu;
std::thread::id g_ui_thread;

using Task = std::move_only_function<void()>;

gboolean run_task(gpointer data) {
  auto* task = static_cast<Task*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void mark_ui_thread() {
  {
    std::lock_guard lock(g_thread_mu);
    g_ui_thread = std::this_thread::get_id();
  }
  g_loop_running.store(true);
}

void mark_ui_loop_ended() { g_loop_running.store(false); }

bool on_ui_thread() {
  std::lock_guard lock(g_thread_mu);
  return g_ui_thread == std::this_thread::get_id();
}

bool ui_loop_running() { return g_loop_running.load(); }

bool post_to_ui(std::move_only_function<void()> fn) {
  if (!g_loop_running.load()) return false;
  auto* task = new Task(std::move(fn));
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, task, &free_task);
  return true;
}

namespace detail {

bool run_on_ui_and_wait(std::move_only_function<void()> fn) {
  if (on_ui_thread()) {
    fn();
    return true;
  }
  // The waiter and the task share the completion cell: the task may be
  // destroyed unrun when the loop ends, which also wakes the waiter.
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
  };
  auto done = std::make_shared<Done>();
  struct Guard {
    Guard(std::shared_ptr<Done> done, std::move_only_function<void()> f)
        : d(std::move(done)), fn(std::move(f)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      std::lock_guard lock(d->mu);
      d->finished = true;
      d->cv.notify_all();
    }
    std::shared_ptr<Done> d;
    std::move_only_function<void()> fn;
  };
  auto guard = std::make_shared<Guard>(done, std::move(fn));
  bool posted = post_to_ui([guard]() mutable {
    guard->fn();
    std::lock_guard lock(guard->d->mu);
    guard->d->ran = true;
  });
  if (!posted) return false;
  guard.reset();
  std::unique_lock lock(done->mu);
  done->cv.wait(lock, [&] { return done->finished; });
  return done->ran;
}

}  // namespace detail

bool run_on_ui_void(std::move_only_function<void()> fn) {
  return detail::run_on_ui_and_wait(std::move(fn));
}

}  // namespace orlisk
