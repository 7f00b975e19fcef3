// CommandLane: one worker thread, "command-worker", that runs the command
// bodies in the order the pages sent them, so the UI thread never waits for
// a lock, the store, the settings file or the keyring, while the commands
// still run one at a time (a save never overtakes the one sent before it).
// CommandLanes keeps one such lane per name for the commands that run apart
// from that worker: each name has at most one body running, and a second
// call waits behind the first instead of starting another thread.
//
//   auto lane = std::make_shared<CommandLane>();
//   lane->post([reply] { reply.send(run_body()); });
//   lanes->post("model_status_for", [reply] { reply.send(hash_it()); });
//   Result<int> n = run_on_lane<int>(*lane, [] { return count_rows(); });  // a worker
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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/platform/one_shot.h"
#include "core/error.h"

namespace orlisk {

class CommandLane {
 public:
  // The worker thread is named thread_name.
  explicit CommandLane(std::string thread_name = "command-worker");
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
  const std::string thread_name_;
  const std::shared_ptr<Queue> queue_;
};

// Runs fn on the lane, behind the tasks already posted, and waits for its
// result on the calling thread, which must not be the lane's own worker.
// Fails when the lane is closed or drops the task unrun.
template <class T>
Result<T> run_on_lane(CommandLane& lane, std::move_only_function<T()> fn) {
  auto cell = std::make_shared<OneShot<T>>();
  Status posted = lane.post([sender = OneShotSender<T>(cell), fn = std::move(fn)]() mutable {
    sender.send(fn());
  });
  if (!posted) return fail(std::move(posted).error());
  std::optional<T> value = cell->wait();
  if (!value) return fail("command lane closed");
  return std::move(*value);
}

// Lanes by name, each made on first use with a worker thread of that name.
class CommandLanes {
 public:
  CommandLanes() = default;
  ~CommandLanes();
  CommandLanes(const CommandLanes&) = delete;
  CommandLanes& operator=(const CommandLanes&) = delete;

  // Queues task on the lane `name`, behind the tasks already posted there.
  // Fails as CommandLane::post does, and once the lanes are closed.
  Status post(std::string_view name, std::move_only_function<void()> task);
  // Closes every lane (CommandLane::close) and refuses later posts.
  void close();

 private:
  std::mutex mu_;
  // State below is protected by mu_.
  std::map<std::string, std::shared_ptr<CommandLane>, std::less<>> lanes_;
  bool closed_ = false;
};

}  // namespace orlisk
