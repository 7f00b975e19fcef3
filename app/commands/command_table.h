// The command handler and the one list of the pages' commands: each row of
// the table holds a command's name, the lane its body runs on, the
// arguments it reads (key and type, in reading order) and its body. The
// access list and app_command_names() (app/startup/permissions.h), the fuzz
// targets and the page tests' stand-in bridge (a list the build writes from
// this table) all take the commands from here.
//
// dispatch_command answers every call whose name is in the table (byte for
// byte: no case folding, no trimming) and returns true; for any other name
// it sends nothing and returns false, and the framework answers "Command
// <name> not found". Calls reach it only after the access check
// (app/startup/permissions.h): a name the access list does not hold at all
// (one that differs from a table name only in letter case, say) is answered
// "Command <name> not found" there already, and a table name called from a
// window or origin that may not call it "... not allowed by ACL".
//
// Where a body runs (the UI thread itself never waits for one):
//   kOrdered  on the command worker (command_lane.h), one body at a time in
//             the order the calls came: every command that reads or changes
//             the settings or the store, so a settings save never overtakes
//             the one sent before it and what follows a commit (the
//             overlay's label, the cloud client's endpoint, the engine's
//             dictionary) reaches its holder in commit order;
//   kOwn      on a worker of its own per command (CommandLanes), for long
//             work that takes no lock or only briefly (hashing a model
//             file): one body of the command runs at a time and a second
//             call waits behind it, so a page that repeats a call never
//             starts more threads (the settings page asks for the four
//             model sizes at once and takes the four answers together);
//   kCredentials on the credential worker, one body at a time in the order
//             the calls came: the cloud credential commands, which reach the
//             credential store (it may answer only at its time limit, and
//             meanwhile the other commands keep answering); the settings
//             change of set_cloud_credentials is committed on the command
//             worker, in line with every other.
// A body that starts longer work (a download, the microphone test) starts
// its own thread and returns at once.
//
// Adding a command: write its body as a function of the shared parts and
// its typed arguments returning shell::CommandResult (JSON text or the error
// text the page shows unchanged), and give it a row in kCommands
// (command_table.cpp) that names its arguments once; the row's reader reads
// them in that order, answers the first argument error, and calls the body
// with the values:
//
//   row<upsert_replacement, Arg{"id", kOptionalText}, Arg{"heard", kText},
//       Arg{"replacement", kText}>("upsert_replacement", kOrdered),
//
// The onboarding commands (get_model_status, start_model_download,
// start_onboarding_test) have their rows here and their bodies in the
// onboarding module, under the names declared in app/commands/onboarding_commands.h.
//
// Thread rule: dispatch_command (and the handler) on the UI thread; the bodies on the lanes
// above.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/commands/command_args.h"
#include "app/program/program.h"
#include "app/shell/app.h"

namespace orlisk {

using shell::CommandResult;

enum class Where : std::uint8_t { kOrdered, kOwn, kCredentials };
inline constexpr Where kOrdered = Where::kOrdered;
inline constexpr Where kOwn = Where::kOwn;
inline constexpr Where kCredentials = Where::kCredentials;

struct CommandEntry {
  std::string_view name;
  Where where;
  // The arguments run reads, in reading order.
  std::span<const ArgSpec> args;
  // Reads the arguments and runs the body.
  CommandResult (*run)(Program& program, ArgReader& args);
  // The imports: a page may send megabytes, which the heap would otherwise
  // keep for the rest of the process. Once such a call is answered and its
  // arguments are freed, free memory goes back to the system.
  bool large_arguments = false;
};

// The table: every command of the application, in the order the access
// list and the page tests' list take them.
std::span<const CommandEntry> command_table();

// The reply of a call whose arguments failed to read.
CommandResult arg_error(const ArgReader& args);

// The error a command answers when its body could not get the memory it
// needed: "command <name> ran out of memory".
std::string out_of_memory_text(std::string_view command);

// Takes one call from a page; true when it is one of the table's commands
// (answered through call.reply, now or later). Only then is the call moved
// from (its arguments go to the worker without a copy); otherwise it is
// left as it was.
bool dispatch_command(const std::shared_ptr<Program>& program, shell::CommandCall&& call);

// The app's command handler: dispatch_command on the program while it
// lives; once it has gone, every name is unknown. It holds the program
// weakly, since the program holds the app and the app its handler.
//
//   app.set_command_handler(program_command_handler(program));
shell::CommandHandler program_command_handler(std::weak_ptr<Program> program);

// Runs a call's row on the calling thread and returns the reply (tests, the
// fuzz target and benchmarks); nothing for a name outside the table.
std::optional<CommandResult> run_command_here(Program& program, const shell::CommandCall& call);

}  // namespace orlisk
