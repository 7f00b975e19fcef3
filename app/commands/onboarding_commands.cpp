/*
 * Carries the three onboarding commands to program.onboarding and wraps each outcome as a command
 * reply.
 */
#include "app/commands/onboarding_commands.h"

#include "app/onboarding/onboarding.h"

namespace orlisk {

shell::CommandResult get_model_status(Program& program) {
  return shell::JsonText(to_json(program.onboarding->get_model_status(*program.state)));
}

shell::CommandResult start_model_download(Program& program) {
  // The reply is null as soon as this call returns; no outcome of the download reaches it.
  program.onboarding->start_model_download(program.state);
  return shell::JsonText(nullptr);
}

shell::CommandResult start_onboarding_test(Program& program) {
  if (Status s = program.onboarding->start_onboarding_test(program.state, program.pause); !s) {
    return std::unexpected(s.error().message);
  }
  return shell::JsonText(nullptr);
}

}  // namespace orlisk
