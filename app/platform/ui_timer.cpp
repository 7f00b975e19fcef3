#include "app/platform/ui_timer.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "app/platform/ui_thread.h"

namespace orlisk {

struct UiTimer::State {
  std::mutex mu;
  // State below is protected by mu: the waiting call's source (one
  // reference held), or none.
  GSource* source = nullptr;
};

namespace {

// Destroys a source taken out of the state, with no lock held: its call,
// dropped unrun, goes here with what it captured.
void drop(GSource* source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
}

struct Call {
  std::shared_ptr<UiTimer::State> state;
  std::move_only_function<void()> fn;
  // Set by the starter once the call is made: read first by the UI thread,
  // it orders what the starter wrote before the UI thread's reads in a way
  // a race detector sees too (GLib's own hand-off happens in code it cannot
  // watch).
  std::atomic<bool> made{false};
};

gboolean fire(gpointer data) {
  auto* call = static_cast<Call*>(data);
  (void)call->made.load(std::memory_order_acquire);
  {
    std::lock_guard lock(call->state->mu);
    // Replaced or cancelled after its dispatch had begun: not ours to run.
    if (call->state->source != g_main_current_source()) return G_SOURCE_REMOVE;
    g_source_unref(call->state->source);
    call->state->source = nullptr;
  }
  run_ui_guarded([call] { call->fn(); });
  return G_SOURCE_REMOVE;
}

void free_call(gpointer data) { delete static_cast<Call*>(data); }

}  // namespace

UiTimer::UiTimer() : state_(std::make_shared<State>()) {}

UiTimer::~UiTimer() { cancel(); }

void UiTimer::start(std::chrono::milliseconds delay, std::move_only_function<void()> fn) {
  auto* call = new Call{state_, std::move(fn)};
  call->made.store(true, std::memory_order_release);
  GSource* source = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)));
  g_source_set_callback(source, &fire, call, &free_call);
  GSource* replaced = nullptr;
  {
    std::lock_guard lock(state_->mu);
    replaced = std::exchange(state_->source, source);
    // Attached under the lock, so that the call finds itself the waiting one.
    g_source_attach(source, nullptr);
  }
  drop(replaced);
}

void UiTimer::cancel() {
  GSource* waiting = nullptr;
  {
    std::lock_guard lock(state_->mu);
    waiting = std::exchange(state_->source, nullptr);
  }
  drop(waiting);
}

bool UiTimer::pending() const {
  std::lock_guard lock(state_->mu);
  return state_->source != nullptr;
}

}  // namespace orlisk
