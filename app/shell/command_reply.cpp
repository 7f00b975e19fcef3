/*
 * Moves a single stored sink out of a channel that the copies of a reply share; an empty sink is
 * the sole record that the answer has gone.
 */
#include "app/shell/command_reply.h"

#include <mutex>

namespace orlisk::shell {

struct CommandReply::Channel {
  std::string command;
  std::mutex mu;
  Sink sink;  // guarded by mu; empty once answered

  ~Channel() {
    if (sink) sink(std::unexpected("command " + command + " ended without a reply"));
  }
};

CommandReply::CommandReply(std::string command, Sink sink)
    : channel_(std::make_shared<Channel>()) {
  channel_->command = std::move(command);
  channel_->sink = std::move(sink);
}

void CommandReply::send(CommandResult result) const {
  if (!channel_) return;
  Sink sink;
  {
    std::lock_guard lock(channel_->mu);
    sink = std::move(channel_->sink);
    channel_->sink = nullptr;
  }
  // Called after the lock is released, so a sink that calls send() or answered() on the same reply
  // does not deadlock.
  if (sink) sink(std::move(result));
}

bool CommandReply::answered() const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mu);
  return !channel_->sink;
}

}  // namespace orlisk::shell
