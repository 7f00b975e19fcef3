/*
 * Runs a page command by exact name: dispatch_command picks the branch, bool_arg extracts its
 * argument, and the action runs only if that succeeded. The result has three outcomes: nullopt for
 * an unknown name, an error text, or a JSON value on success.
 */
#include "app/lib/command_handler.h"

#include "app/lib/hotkey_capture.h"
#include "app/lib/pause.h"
#include "core/json_read.h"
#include "core/json_value.h"

namespace orlisk {
namespace {

std::string arg_error(const shell::CommandCall& call, std::string_view key,
                      std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + call.name + "`: " +
         std::string(reason);
}

}  // namespace

// Tests payload kind, then presence, then type, so the first failure decides the text. Calling
// set_paused with {} ends in "command set_paused missing required key paused".
std::expected<bool, std::string> bool_arg(const shell::CommandCall& call, std::string_view key) {
  if (call.bytes) {
    return std::unexpected(arg_error(call, key,
                                     "command " + call.name + " expected a value for key " +
                                         std::string(key) +
                                         " but the IPC call used a bytes payload"));
  }
  // Must stay ahead of at() below, which throws on a missing key or a non-object.
  if (!call.args.is_object() || !call.args.contains(key)) {
    return std::unexpected(
        arg_error(call, key, "command " + call.name + " missing required key " + std::string(key)));
  }
  auto value = json::from_nlohmann(call.args.at(std::string(key)));
  if (!value) return std::unexpected(arg_error(call, key, value.error().message));
  bool out = false;
  if (Status st = json::read_bool(*value, out); !st) {
    return std::unexpected(arg_error(call, key, st.error().message));
  }
  return out;
}

std::optional<shell::CommandResult> dispatch_command(Shell& shell,
                                                     const shell::CommandCall& call) {
  if (call.name == "set_paused") {
    auto paused = bool_arg(call, "paused");
    if (!paused) return std::unexpected(paused.error());
    return set_paused(shell, *paused);
  }
  if (call.name == "set_hotkey_capture") {
    auto active = bool_arg(call, "active");
    if (!active) return std::unexpected(active.error());
    set_hotkey_capture(*shell.state, *active);
    // The capture switch reports no failure, so success is a plain null.
    return nlohmann::json(nullptr);
  }
  return std::nullopt;
}

}  // namespace orlisk
