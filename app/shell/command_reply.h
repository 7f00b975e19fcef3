// The reply channel of one call from a page: it answers the page exactly
// once, from any thread.
//
//   CommandReply reply("get_settings", [](CommandResult r) { /* to the page */ });
//   reply.send(nlohmann::ordered_json{{"ok", true}});   // answers the page
//   reply.send(std::unexpected("too late"));            // does nothing
//   // a reply dropped unanswered sends "command get_settings ended without
//   // a reply"
//
// Thread rule: any thread; the sink runs on the thread of the first send()
// (or where the last copy goes).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/json_text.h"

namespace orlisk::shell {

// A command's reply: a JSON value, or the error text the page's promise is
// rejected with.
using CommandResult = std::expected<JsonText, std::string>;

// The one-shot reply channel of a call. Copies share the channel: the first
// send() answers the page, later ones do nothing. When the last copy goes
// without an answer, the page gets "command <name> ended without a reply".
// send() may be called from any thread; the answer travels to the UI
// thread. A default-constructed reply answers nowhere.
class CommandReply {
 public:
  using Sink = std::move_only_function<void(CommandResult)>;

  CommandReply() = default;
  CommandReply(std::string command, Sink sink);

  void send(CommandResult result) const;
  // Whether an answer has been sent.
  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

}  // namespace orlisk::shell
