#include "app/commands/command_table.h"

#include <algorithm>

#include "app/commands/cloud_commands.h"
#include "app/commands/hotkey_capture.h"
#include "app/commands/onboarding_commands.h"
#include "app/commands/open_url_command.h"
#include "app/commands/pause.h"
#include "app/commands/settings_commands.h"
#include "app/commands/store_commands.h"
#include "app/platform/threads.h"
#include "app/program/command_lane.h"

namespace orlisk {

CommandResult arg_error(const ArgReader& args) { return std::unexpected(*args.error()); }

namespace {

// Rows in the order of the application's command list (permissions.h).
// Each reads its arguments in the table's order, then runs its body.
constexpr CommandEntry kCommands[] = {
    {"get_app_state", kOrdered, [](Program& s, ArgReader&) { return get_app_state(s); }},
    {"get_settings", kOrdered, [](Program& s, ArgReader&) { return get_settings(s); }},
    {"save_settings", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       ConfigPatch patch = a.patch("patch");
       if (!a) return arg_error(a);
       return save_settings(s, patch);
     }},
    // Hashing a model file takes seconds the first time and locks nothing.
    {"model_status_for", kOwn,
     [](Program&, ArgReader& a) -> CommandResult {
       SttModelSize size = a.size("size");
       if (!a) return arg_error(a);
       return model_status_for(size);
     }},
    {"list_replacements", kOrdered, [](Program& s, ArgReader&) { return list_replacements(s); }},
    {"upsert_replacement", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::optional<std::string> id = a.optional_text("id");
       std::string heard = a.text("heard");
       std::string replacement = a.text("replacement");
       if (!a) return arg_error(a);
       return upsert_replacement(s, id, heard, replacement);
     }},
    {"delete_replacement", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string id = a.text("id");
       if (!a) return arg_error(a);
       return delete_replacement(s, id);
     }},
    {"import_replacements", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::vector<Replacement> items = a.items("items");
       if (!a) return arg_error(a);
       return import_replacements(s, items);
     },
     true},
    {"list_profiles", kOrdered, [](Program& s, ArgReader&) { return list_profiles(s); }},
    {"upsert_profile", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       AppProfile profile = a.profile("profile");
       if (!a) return arg_error(a);
       return upsert_profile(s, std::move(profile));
     }},
    {"delete_profile", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string id = a.text("id");
       if (!a) return arg_error(a);
       return delete_profile(s, id);
     }},
    {"get_cloud_status", kOrdered, [](Program& s, ArgReader&) { return get_cloud_status(s); }},
    {"set_cloud_credentials", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string url = a.text("url");
       std::string model = a.text("model");
       std::optional<std::string> token = a.optional_text("token");
       if (!a) return arg_error(a);
       return set_cloud_credentials(s, url, model, token);
     }},
    {"clear_cloud_token", kOrdered, [](Program& s, ArgReader&) { return clear_cloud_token(s); }},
    {"open_url", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string url = a.text("url");
       if (!a) return arg_error(a);
       return open_url(s, url);
     }},
    {"set_paused", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       bool paused = a.boolean("paused");
       if (!a) return arg_error(a);
       return set_paused(s, paused);
     }},
    {"get_onboarding_status", kOrdered,
     [](Program& s, ArgReader&) { return get_onboarding_status(s); }},
    {"complete_onboarding", kOrdered, [](Program& s, ArgReader&) { return complete_onboarding(s); }},
    // The three onboarding bodies check a model file (hashing it the first
    // time) before they answer.
    {"get_model_status", kOwn, [](Program& s, ArgReader&) { return get_model_status(s); }},
    {"start_model_download", kOwn, [](Program& s, ArgReader&) { return start_model_download(s); }},
    {"start_onboarding_test", kOwn, [](Program& s, ArgReader&) { return start_onboarding_test(s); }},
    {"list_history", kOrdered, [](Program& s, ArgReader&) { return list_history(s); }},
    {"clear_history", kOrdered, [](Program& s, ArgReader&) { return clear_history(s); }},
    {"list_snippets", kOrdered, [](Program& s, ArgReader&) { return list_snippets(s); }},
    {"upsert_snippet", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string name = a.text("name");
       std::string body = a.text("body");
       if (!a) return arg_error(a);
       return upsert_snippet(s, name, body);
     }},
    {"delete_snippet", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       std::string id = a.text("id");
       if (!a) return arg_error(a);
       return delete_snippet(s, id);
     }},
    {"export_backup", kOrdered, [](Program& s, ArgReader&) { return export_backup(s); }},
    {"import_backup", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       BackupData backup = a.backup("backup");
       if (!a) return arg_error(a);
       return import_backup(s, backup);
     },
     true},
    // The settings page holds the global hotkey back while it captures one.
    {"set_hotkey_capture", kOrdered,
     [](Program& s, ArgReader& a) -> CommandResult {
       bool active = a.boolean("active");
       if (!a) return arg_error(a);
       set_hotkey_capture(*s.state, active);
       return nullptr;
     }},
};

const CommandEntry* find_entry(std::string_view name) {
  for (const CommandEntry& e : kCommands) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

CommandResult run_entry(const CommandEntry& entry, Program& program, const shell::CommandCall& call) {
  ArgReader args(call);
  return entry.run(program, args);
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
  Status started = entry->where == kOrdered
                       ? program->command_lane->post(std::move(task))
                       : spawn_detached("command-call", std::move(task));
  if (!started) {
    reply.send(std::unexpected("command " + name + " could not start: " +
                               started.error().message));
  }
  return true;
}

bool dispatch_command(const std::shared_ptr<Program>& program, const shell::CommandCall& call) {
  if (!find_entry(call.name)) return false;
  shell::CommandCall copy = call;
  return dispatch_command(program, std::move(copy));
}

}  // namespace orlisk
