/*
 * Wires a Shell to an App with an in-memory database and default settings, so that commands the
 * app receives run through dispatch_command.
 */
#include "support/shell_rig.h"

#include <gtest/gtest.h>

#include "app/db/db.h"
#include "app/commands/command_table.h"
#include "app/startup/permissions.h"
#include "app/state/app_state.h"
#include "app/dictation/pause_flag.h"
#include "core/settings_file.h"
#include "support/app_runner.h"

namespace orlisk::test {

ShellRig::ShellRig(std::string_view what)
    : app(shell::App::create({.app_id = unique_app_id(what)})), shell(std::make_shared<Shell>(app)) {
  auto db = Db::open_in_memory();
  EXPECT_TRUE(db);
  shell->state = std::make_shared<AppState>(default_config(), *db, nullptr, false);
  shell->pause = std::make_shared<PauseFlag>(false);
  // Captures this, so the rig must outlive the shell's saves; save_fails and file are read at each
  // save, and a test can change them in between.
  shell->save = [this](const AppConfig& c) -> Status {
    if (save_fails) return fail(kConfigIo, "failed to read config: Permission denied");
    return save_config_to(file, c);
  };
  app.set_access_list(build_access_list());
  auto sh = shell;
  app.set_command_handler(
      [sh](shell::CommandCall& call) { return dispatch_command(sh, std::move(call)); });
}

}  // namespace orlisk::test
