// CommandLane: one worker thread, "command-worker", that runs the command
// bodies in the order the pages sent them, so the UI thread never waits for
// a lock, the store, the settings file or the keyring, while the commands
// still run one at a time (a save never overtakes the one sent before it).
//
//   auto lane = std::make_shared<CommandLane>();
//   lane->post([reply] { reply.send(run_body()); });
//
// The thread starts with the first task. Closing (or destroying) the lane
// lets the task that runs finish and drops the ones still queued (their
// replies then answer that the command ended without a reply); the thread
// ends on its own, so the lane may die on any thread, the worker's own
// included. A queued task may hold a share of the lane's owner: the owner
// closes the lane once no command can arrive, so those shares go.
//
// Thread rule: post() from any thread.
#pragma once

#include <functional>
#include <memory>

#include "core/error.h"

namespace orlisk {

class CommandLane {
 public:
  CommandLane();
  ~CommandLane();
  CommandLane(const CommandLane&) = delete;
  CommandLane& operator=(const CommandLane&) = delete;

  // Queues task behind the ones already posted. Fails when the worker
  // thread cannot be started (the task is then dropped).
  Status post(std::move_only_function<void()> task);
  // Drops the queued tasks (outside the lock) and refuses later posts. The
  // running task is not waited for. A second call does nothing.
  void close();

  // Implementation details follow.
  struct Queue;

 private:
  const std::shared_ptr<Queue> queue_;
};

}  // namespace orlisk
