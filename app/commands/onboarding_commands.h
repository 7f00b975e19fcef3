// The bodies of the onboarding commands, whose rows are in the command
// table (app/commands/command_table.cpp; each runs on a worker of its own
// because it may hash a model file first):
//
//   get_model_status       -> ModelStatus {ready, model, filename}
//   start_model_download   -> null at once; progress and end as events
//   start_onboarding_test  -> null at once, or an error text
//
// They work through program.onboarding with program.state (AppState) and
// program.pause (the PauseFlag); the events go to every window.
//
// Thread rule: any thread but the UI thread (the model check may take a
// while the first time).
#pragma once

#include "app/onboarding/onboarding_events.h"
#include "app/program/program.h"
#include "app/shell/app.h"

namespace orlisk {

shell::CommandResult get_model_status(Program& program);
shell::CommandResult start_model_download(Program& program);
shell::CommandResult start_onboarding_test(Program& program);

}  // namespace orlisk
