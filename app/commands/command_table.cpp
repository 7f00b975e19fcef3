#include "app/commands/command_table.h"

#include <algorithm>
#include <array>
#include <new>
#include <tuple>
#include <utility>

#include "app/commands/cloud_commands.h"
#include "app/commands/hotkey_capture.h"
#include "app/commands/onboarding_commands.h"
#include "app/commands/open_url_command.h"
#include "app/commands/pause.h"
#include "app/commands/settings_commands.h"
#include "app/commands/store_commands.h"
#include "app/program/command_lane.h"

namespace orlisk {

CommandResult arg_error(const ArgReader& args) { return std::unexpected(*args.error()); }

std::string out_of_memory_text(std::string_view command) {
  return "command " + std::string(command) + " ran out of memory";
}

namespace {

using enum ArgType;

// One argument of a row, named once: the row's reader reads it under this
// key and the row's ArgSpecs list it.
struct Arg {
  char key[24] = {};
  ArgType type = kText;

  consteval Arg(std::string_view k, ArgType t) : type(t) {
    if (k.size() >= sizeof key) throw "argument key too long";  // stops the build
    for (std::size_t i = 0; i < k.size(); ++i) key[i] = k[i];
  }
};

// The value of an argument of type T, as the body takes it.
template <ArgType T>
auto read_arg(ArgReader& reader, std::string_view key) {
  if constexpr (T == kText) return reader.text(key);
  else if constexpr (T == kOptionalText) return reader.optional_text(key);
  else if constexpr (T == kBoolean) return reader.boolean(key);
  else if constexpr (T == kModelSize) return reader.size(key);
  else if constexpr (T == kPatch) return reader.patch(key);
  else if constexpr (T == kProfile) return reader.profile(key);
  else if constexpr (T == kReplacements) return reader.items(key);
  else return reader.backup(key);
}

template <Arg... A>
inline constexpr std::array<ArgSpec, sizeof...(A)> kArgSpecs{
    ArgSpec{std::string_view(A.key), A.type}...};

// Reads the arguments in the row's order (a braced list is evaluated left to
// right), answers the first argument error, else runs the body.
template <auto Body, Arg... A>
CommandResult run_row(Program& program, ArgReader& reader) {
  std::tuple values{read_arg<A.type>(reader, std::string_view(A.key))...};
  if (!reader) return arg_error(reader);
  return std::apply([&](auto&... v) { return Body(program, std::move(v)...); }, values);
}

template <auto Body, Arg... A>
constexpr CommandEntry row(std::string_view name, Where where, bool large_arguments = false) {
  return {name, where, kArgSpecs<A...>, &run_row<Body, A...>, large_arguments};
}

// Bodies in the rows' form.
CommandResult status_for_size(Program&, SttModelSize size) { return model_status_for(size); }
CommandResult hotkey_capture(Program& s, bool active) {
  set_hotkey_capture(*s.state, active);
  return nullptr;
}

// The imports: a page may send megabytes, which the heap would otherwise
// keep (CommandEntry::large_arguments).
constexpr bool kLarge = true;

constexpr CommandEntry kCommands[] = {
    row<get_app_state>("get_app_state", kOrdered),
    row<get_settings>("get_settings", kOrdered),
    row<save_settings, Arg{"patch", kPatch}>("save_settings", kOrdered),
    // Hashing a model file takes seconds the first time and locks nothing.
    row<status_for_size, Arg{"size", kModelSize}>("model_status_for", kOwn),
    row<list_replacements>("list_replacements", kOrdered),
    row<upsert_replacement, Arg{"id", kOptionalText}, Arg{"heard", kText},
        Arg{"replacement", kText}>("upsert_replacement", kOrdered),
    row<delete_replacement, Arg{"id", kText}>("delete_replacement", kOrdered),
    row<import_replacements, Arg{"items", kReplacements}>("import_replacements", kOrdered, kLarge),
    row<list_profiles>("list_profiles", kOrdered),
    row<upsert_profile, Arg{"profile", kProfile}>("upsert_profile", kOrdered),
    row<delete_profile, Arg{"id", kText}>("delete_profile", kOrdered),
    row<get_cloud_status>("get_cloud_status", kCredentials),
    row<set_cloud_credentials, Arg{"url", kText}, Arg{"model", kText},
        Arg{"token", kOptionalText}>("set_cloud_credentials", kCredentials),
    row<clear_cloud_token>("clear_cloud_token", kCredentials),
    row<open_url, Arg{"url", kText}>("open_url", kOrdered),
    row<set_paused, Arg{"paused", kBoolean}>("set_paused", kOrdered),
    row<get_onboarding_status>("get_onboarding_status", kOrdered),
    row<complete_onboarding>("complete_onboarding", kOrdered),
    // The three onboarding bodies check a model file (hashing it the first
    // time) before they answer.
    row<get_model_status>("get_model_status", kOwn),
    row<start_model_download>("start_model_download", kOwn),
    row<start_onboarding_test>("start_onboarding_test", kOwn),
    row<list_history>("list_history", kOrdered),
    row<clear_history>("clear_history", kOrdered),
    row<list_snippets>("list_snippets", kOrdered),
    row<upsert_snippet, Arg{"name", kText}, Arg{"body", kText}>("upsert_snippet", kOrdered),
    row<delete_snippet, Arg{"id", kText}>("delete_snippet", kOrdered),
    row<export_backup>("export_backup", kOrdered),
    row<import_backup, Arg{"backup", kBackup}>("import_backup", kOrdered, kLarge),
    // The settings page holds the global hotkey back while it captures one.
    row<hotkey_capture, Arg{"active", kBoolean}>("set_hotkey_capture", kOrdered),
};

const CommandEntry* find_entry(std::string_view name) {
  for (const CommandEntry& e : kCommands) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The lane of the credential commands (CommandLanes).
constexpr std::string_view kCredentialLane = "credentials";

Status post_task(Program& program, const CommandEntry& entry,
                 std::move_only_function<void()> task) {
  switch (entry.where) {
    case kOrdered:
      return program.command_lane->post(std::move(task));
    case kOwn:
      return program.side_lanes->post(entry.name, std::move(task));
    case kCredentials:
      return program.side_lanes->post(kCredentialLane, std::move(task));
  }
  return fail("unknown lane");
}

// A body that cannot get the memory it needs (reading a large import's
// arguments, say) answers an error like any other failure; the lane and
// the program go on.
CommandResult run_entry(const CommandEntry& entry, Program& program, const shell::CommandCall& call) {
  try {
    ArgReader args(call);
    return entry.run(program, args);
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory_text(entry.name));
  }
}

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

std::optional<CommandResult> run_command_here(Program& program, const shell::CommandCall& call) {
  const CommandEntry* entry = find_entry(call.name);
  if (!entry) return std::nullopt;
  return run_entry(*entry, program, call);
}

bool dispatch_command(const std::shared_ptr<Program>& program, shell::CommandCall&& call) {
  const CommandEntry* entry = find_entry(call.name);
  if (!entry) return false;
  const shell::CommandReply reply = call.reply;
  const std::string name = call.name;
  // The task owns the call (arguments and reply) and a share of the program,
  // so nothing it uses can go away under it. The call is moved, never
  // copied: an import's arguments are megabytes, and this runs on the UI
  // thread.
  auto task = [program, entry, call = std::move(call)]() mutable {
    {
      shell::CommandCall own = std::move(call);  // freed at the end of this block
      own.reply.send(run_entry(*entry, *program, own));
    }
    if (entry->large_arguments) give_memory_back();
  };
  Status started = post_task(*program, *entry, std::move(task));
  if (!started) {
    reply.send(std::unexpected("command " + name + " could not start: " +
                               started.error().message));
  }
  return true;
}

shell::CommandHandler program_command_handler(std::weak_ptr<Program> program) {
  return [program = std::move(program)](shell::CommandCall& call) {
    std::shared_ptr<Program> p = program.lock();
    return p && dispatch_command(p, std::move(call));
  };
}

}  // namespace orlisk
