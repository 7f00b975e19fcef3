#include "app/dictation/recording_worker.h"

#include <condition_variable>
#include <mutex>

#include "app/platform/threads.h"

namespace orlisk {

struct RecordingWorker::State {
  std::mutex mu;
  std::condition_variable wake;
  // State below is protected by mu.
  std::function<void()> job;  // handed over, not yet taken
  bool busy = false;          // a job is handed over or running
  bool started = false;
  bool closed = false;  // the owner is gone

  // The worker thread: one job at a time, each run with no lock held.
  static void work(const std::shared_ptr<State>& s) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(s->mu);
        s->wake.wait(lock, [&] { return s->closed || s->job; });
        if (!s->job) return;
        job = std::move(s->job);
        s->job = nullptr;
      }
      // A throwing job is reported by the failure hook; the worker goes on.
      (void)run_guarded(job);
      job = nullptr;  // what it held goes before the worker counts as idle
      std::lock_guard lock(s->mu);
      s->busy = false;
    }
  }
};

RecordingWorker::RecordingWorker() : state_(std::make_shared<State>()) {}

RecordingWorker::~RecordingWorker() {
  {
    std::lock_guard lock(state_->mu);
    state_->closed = true;
  }
  state_->wake.notify_all();
}

bool RecordingWorker::test_idle() const {
  std::lock_guard lock(state_->mu);
  return !state_->busy;
}

Status RecordingWorker::run(std::function<void()> job) {
  bool handed = false;
  bool start = false;
  {
    std::lock_guard lock(state_->mu);
    if (!state_->busy) {
      state_->busy = true;
      state_->job = std::move(job);
      handed = true;
      start = !state_->started;
      state_->started = true;
    }
  }
  if (!handed) return spawn_detached("", std::move(job));
  if (start) {
    Status spawned = spawn_detached("", [state = state_] { State::work(state); });
    if (!spawned) {
      std::lock_guard lock(state_->mu);
      state_->job = nullptr;
      state_->busy = false;
      state_->started = false;
      return spawned;
    }
  }
  state_->wake.notify_one();
  return {};
}

}  // namespace orlisk
