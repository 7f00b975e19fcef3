#include "app/program/command_lane.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "app/platform/threads.h"

namespace orlisk {

struct CommandLane::Queue {
  std::mutex mu;
  std::condition_variable wake;
  // State below is protected by mu.
  std::deque<std::move_only_function<void()>> tasks;
  bool started = false;
  bool closed = false;

  // The worker: takes one task at a time and runs it with no lock held.
  static void drain(const std::shared_ptr<Queue>& q) {
    for (;;) {
      std::move_only_function<void()> task;
      {
        std::unique_lock lock(q->mu);
        q->wake.wait(lock, [&] { return q->closed || !q->tasks.empty(); });
        if (q->closed) return;
        task = std::move(q->tasks.front());
        q->tasks.pop_front();
      }
      // A throwing body is reported by the failure hook; the lane goes on.
      std::function<void()> run = [&task] { task(); };
      (void)run_guarded(run);
    }
  }
};

CommandLane::CommandLane(std::string thread_name)
    : thread_name_(std::move(thread_name)), queue_(std::make_shared<Queue>()) {}

CommandLane::~CommandLane() { close(); }

void CommandLane::close() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mu);
    queue_->closed = true;
    dropped.swap(queue_->tasks);
  }
  queue_->wake.notify_all();
  // dropped goes here, outside the lock.
}

Status CommandLane::post(std::move_only_function<void()> task) {
  bool start = false;
  {
    std::lock_guard lock(queue_->mu);
    if (queue_->closed) return fail("command lane closed");
    queue_->tasks.push_back(std::move(task));
    if (!queue_->started) start = queue_->started = true;
  }
  queue_->wake.notify_one();
  if (!start) return {};
  std::shared_ptr<Queue> q = queue_;
  Status spawned = spawn_detached(thread_name_, [q] { Queue::drain(q); });
  if (!spawned) {
    // Declared before the lock, so the dropped tasks go after its release.
    std::deque<std::move_only_function<void()>> dropped;
    std::lock_guard lock(queue_->mu);
    queue_->started = false;
    dropped.swap(queue_->tasks);
  }
  return spawned;
}

CommandLanes::~CommandLanes() { close(); }

Status CommandLanes::post(std::string_view name, std::move_only_function<void()> task) {
  std::shared_ptr<CommandLane> lane;
  {
    std::lock_guard lock(mu_);
    if (closed_) return fail("command lane closed");
    auto it = lanes_.find(name);
    if (it == lanes_.end()) {
      it = lanes_.emplace(std::string(name), std::make_shared<CommandLane>(std::string(name))).first;
    }
    lane = it->second;
  }
  return lane->post(std::move(task));
}

void CommandLanes::close() {
  std::map<std::string, std::shared_ptr<CommandLane>, std::less<>> lanes;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    lanes.swap(lanes_);
  }
  for (auto& [name, lane] : lanes) lane->close();
}

}  // namespace orlisk
