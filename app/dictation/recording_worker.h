// The thread that runs finished recordings through the pipeline, one after
// the other, for the life of the dictation loop. One thread serves them
// all: every new thread leaves per-thread state behind in the libraries the
// pipeline uses (OpenSSL's random generator, made for each cloud upload's
// form boundary; GLib's per-thread caches; a malloc arena of its own),
// which would grow the program a little with every dictation.
//
//   auto worker = std::make_shared<RecordingWorker>();
//   Status s = worker->run([pipeline, samples] { pipeline->process_recording(samples, ms); });
//
// A job handed over while the worker still runs the previous one gets a
// thread of its own, so the pipeline answers it at once (it turns a second
// recording away as busy) instead of it waiting.
//
// Thread rule: run() is called by one thread at a time (the dictation
// loop's). The worker thread is detached and shares the worker's state, so
// the owner may go first: the worker then ends after the job it runs or was
// handed. A job holds shared ownership of whatever it uses and is dropped
// before the worker takes the next.
#pragma once

#include <functional>
#include <memory>

#include "core/error.h"

namespace orlisk {

class RecordingWorker {
 public:
  RecordingWorker();
  ~RecordingWorker();
  RecordingWorker(const RecordingWorker&) = delete;
  RecordingWorker& operator=(const RecordingWorker&) = delete;

  // Runs job on the worker thread (started on first use) when it is idle,
  // else on a detached thread of its own. Fails with the operating system's
  // error when the thread it needs cannot be created; job is then dropped
  // unrun.
  Status run(std::function<void()> job);

  // Whether no job is handed over or running on the worker thread.
  bool test_idle() const;

  // Implementation details follow.
  struct State;

 private:
  const std::shared_ptr<State> state_;
};

}  // namespace orlisk
