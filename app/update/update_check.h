// The update check: once per start, on a worker of its own, ask the release
// endpoint for a newer version, ask the user, and on consent install it and
// restart. Every failure ends in one warning line "update check failed";
// the user sees nothing and the program goes on. When the program's file
// cannot be replaced (a system-wide install), consent could do nothing: the
// user is not asked, and one warning says why.
//
//   check_for_updates(program);   // set-up, once; returns at once
//
// run_update_check is the same pass with its collaborators passed in, so
// the whole flow runs against a local server, a temporary program file and
// a scripted answer. The program itself only ever uses the settings built
// into it (updater_config_from_manifest): nothing at run time can point it
// at another endpoint or key.
//
// Thread rule: run_update_check blocks its thread (network, the question);
// check_for_updates may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/update/updater.h"
#include "core/error.h"

namespace orlisk {

struct Program;

struct UpdateCheck {
  // Reads the setting stt.strict_offline (a copy of the settings).
  std::function<bool()> strict_offline;
  // The updater's settings; an error here ends the pass as a failure.
  std::function<Result<UpdaterConfig>()> updater;
  // Asks the user about `version`; true only for "Обновить".
  std::function<bool(const std::string& version)> ask;
  // Asks the application to restart; does not wait.
  std::function<void()> restart;
};

// How one pass ended.
enum class UpdateOutcome { Skipped, NoUpdate, CannotInstall, Postponed, Installed, Failed };

// One pass, on the calling thread.
UpdateOutcome run_update_check(const UpdateCheck& check);

// The question's text for `version`, shown as plain text.
std::string update_question(const std::string& version);

// Starts one pass on a detached "update-check" thread with the program's
// own settings and dialogs. A thread that cannot start is logged as a
// failed check.
void check_for_updates(std::shared_ptr<Program> program);

// Start-up: removes the hidden files that updates interrupted by a quit or
// a kill left beside `program` (a minute old or more), one info line each.
void remove_update_leftovers(const std::filesystem::path& program);

// The restart after an update could not execute `program` (errno `error`):
// logs it and puts the version this process runs back in place. True when
// it is back, so the restart can run it.
bool put_back_running_program(const std::filesystem::path& program, int error);

}  // namespace orlisk
