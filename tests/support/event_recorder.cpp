/*
 * Collects events from a sink into a mutex-guarded list that tests query or wait on. Sink and
 * recorder share that list by reference count, and the queries filter a snapshot, so the lock is
 * held only for the copy.
 */
#include "support/event_recorder.h"

#include <algorithm>

namespace orlisk::test {

EventRecorder::EventRecorder() : shared_(std::make_shared<Shared>()) {}

EventSink EventRecorder::sink() const {
  // Captures the shared state rather than this, so a sink still works after its recorder is gone.
  return [shared = shared_](std::string_view name, const nlohmann::ordered_json& payload) {
    {
      std::lock_guard lock(shared->mu);
      shared->events.emplace_back(std::string(name), payload.dump());
    }
    shared->cv.notify_all();
  };
}

std::vector<EventRecorder::Event> EventRecorder::events() const {
  std::lock_guard lock(shared_->mu);
  return shared_->events;
}

std::vector<std::string> EventRecorder::payloads(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, p] : events()) {
    if (n == name) out.push_back(p);
  }
  return out;
}

std::vector<std::string> EventRecorder::names() const {
  std::vector<std::string> out;
  for (const auto& e : events()) out.push_back(e.first);
  return out;
}

bool EventRecorder::wait_for(std::string_view name, std::size_t count,
                             std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mu);
  // Counts from the first event recorded, so events sent before the call count too, and more than
  // count also satisfies it.
  return shared_->cv.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::ranges::count_if(
               shared_->events, [&](const Event& e) { return e.first == name; })) >= count;
  });
}

}  // namespace orlisk::test
