/*
 * Wires a Program to an in-memory database, default settings and a save function that writes to
 * the rig's own file, then gives the app its access list and command handler.
 */
#include "support/program_rig.h"

#include <gtest/gtest.h>

#include "app/commands/command_table.h"
#include "app/db/db.h"
#include "app/dictation/pause_flag.h"
#include "app/startup/permissions.h"
#include "app/state/app_state.h"
#include "core/settings_file.h"
#include "support/app_runner.h"

namespace orlisk::test {

ProgramRig::ProgramRig(std::string_view what)
    : app(shell::App::create({.app_id = unique_app_id(what)})), program(std::make_shared<Program>(app)) {
  auto db = Db::open_in_memory();
  EXPECT_TRUE(db);
  program->state = std::make_shared<AppState>(default_config(), *db, nullptr, false);
  program->pause = std::make_shared<PauseFlag>(false);
  // Captures the rig itself, so the rig must outlive any save. save_fails is read at each call, so
  // a test can switch it midway.
  program->save = [this](const AppConfig& c) -> Status {
    if (save_fails) return fail(kConfigIo, "failed to read config: Permission denied");
    return save_config_to(file, c);
  };
  app.set_access_list(build_access_list());
  app.set_command_handler(program_command_handler(program));
}

}  // namespace orlisk::test
