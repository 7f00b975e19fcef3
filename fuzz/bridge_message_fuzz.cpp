// A page's call message as the bridge takes it, before any body runs: the
// message reader, the access check and every command's argument readers.
// Besides not crashing (a stack overflow from a deep message was a real
// fault), it checks what must always hold:
// - a message that reads holds no array or object nested deeper than the
//   bridge's limit, and the call built from it can be copied;
// - a message whose arguments were refused has no arguments and no bytes,
//   and every command that reads an argument answers with the argument error
//   "recursion limit exceeded" for its first key;
// - a name the access list does not hold is allowed to no window, and every
//   argument error names the command and the key that failed first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/command_args.h"
#include "app/commands/command_table.h"
#include "app/shell/app.h"
#include "app/shell/bridge.h"
#include "app/startup/permissions.h"

namespace {

using namespace orlisk;

void check(bool ok) {
  if (!ok) std::abort();
}

// The deepest nesting of arrays and objects, walked without recursion.
std::size_t depth_of(const nlohmann::json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> todo = {{&root, 1}};
  while (!todo.empty()) {
    auto [value, depth] = todo.back();
    todo.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const auto& child : *value) todo.emplace_back(&child, depth + 1);
  }
  return deepest;
}

// Reads sig's arguments from the call as if the call had named sig.
void read_arguments(const CommandEntry& sig, shell::CommandCall call) {
  call.name = std::string(sig.name);
  ArgReader reader(call);
  for (const ArgSpec& arg : sig.args) {
    test_read_argument(reader, arg);
    if (reader) continue;
    const std::string head = "invalid args `" + std::string(arg.key) + "` for command `" +
                             std::string(sig.name) + "`: ";
    check(reader.error()->starts_with(head));
    if (call.args_refused) check(*reader.error() == head + *call.args_refused);
    return;
  }
  // Only a command that reads nothing gets through refused arguments.
  check(!call.args_refused || sig.args.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::AccessList acl = build_access_list();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<shell::IpcMessage> message = shell::parse_ipc_message(text);
  if (!message) {
    check(message.error().message.starts_with("invalid IPC message: "));
    return 0;
  }
  check(depth_of(message->args) + 1 <= shell::kMaxIpcDepth);
  if (message->args_refused) check(message->args.is_null() && !message->bytes);
  if (!acl.knows(message->cmd)) {
    for (const char* label : {"settings", "history", "onboarding", "overlay"}) {
      check(!acl.allows(message->cmd, label, true));
    }
  }

  shell::CommandCall call{std::move(message->cmd),
                          std::move(message->args),
                          std::move(message->bytes),
                          "settings",
                          "orlisk://app",
                          shell::App(nullptr),
                          {},
                          std::move(message->args_refused)};
  const shell::CommandCall copy = call;  // the lanes once copied it
  // Every command as if it had been named: the readers see every argument
  // value the fuzzer finds.
  for (const CommandEntry& sig : command_table()) read_arguments(sig, copy);
  return 0;
}
