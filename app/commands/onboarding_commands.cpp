#include "app/commands/onboarding_commands.h"

#include "app/onboarding/onboarding.h"

namespace orlisk {

shell::CommandResult get_model_status(Shell& shell) {
  return shell::JsonText(to_json(shell.onboarding->get_model_status(*shell.state)));
}

shell::CommandResult start_model_download(Shell& shell) {
  shell.onboarding->start_model_download(shell.state);
  return shell::JsonText(nullptr);
}

shell::CommandResult start_onboarding_test(Shell& shell) {
  if (Status s = shell.onboarding->start_onboarding_test(shell.state, shell.pause); !s) {
    return std::unexpected(s.error().message);
  }
  return shell::JsonText(nullptr);
}

EventSink app_event_sink(shell::App app) {
  return [app](std::string_view event, const nlohmann::ordered_json& payload) mutable {
    (void)app.emit(event, payload);
  };
}

}  // namespace orlisk
