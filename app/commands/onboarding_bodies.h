// The bodies of the onboarding commands, whose rows are in the command
// table (command_table.cpp, each run on a thread of its own because it
// checks a model file first). The onboarding module defines them:
//
//   get_model_status       -> ModelStatus {ready, model, filename}
//   start_model_download   -> null at once; progress and end as events
//   start_onboarding_test  -> null at once, or an error text
//
// They get the whole shell: shell.state (AppState), shell.pause (the
// PauseFlag) and shell.app (events to the windows). Until the onboarding
// module provides them, onboarding_bodies.cpp answers each with
// kOnboardingUnavailable; that file goes when the real bodies arrive.
//
// Thread rule: a thread of their own per call (not the UI thread).
#pragma once

#include <string_view>

#include "app/lib/shell.h"
#include "app/shell/app.h"

namespace orlisk {

inline constexpr std::string_view kOnboardingUnavailable = "onboarding commands are not available";

shell::CommandResult get_model_status(Shell& shell);
shell::CommandResult start_model_download(Shell& shell);
shell::CommandResult start_onboarding_test(Shell& shell);

}  // namespace orlisk
