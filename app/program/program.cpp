#include "app/program/program.h"

#include "app/program/command_lane.h"
#include "app/onboarding/onboarding.h"
#include "app/commands/onboarding_commands.h"
#include "app/overlay/overlay_controller.h"
#include "app/shell/tray.h"
#include "app/state/app_state.h"

namespace orlisk {

Program::Program(shell::App a)
    : app(std::move(a)),
      command_lane(std::make_shared<CommandLane>()),
      onboarding(std::make_shared<Onboarding>(app_event_sink(app))) {}
Program::~Program() = default;

}  // namespace orlisk
