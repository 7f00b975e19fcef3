/*
 * Makes the parts a Program can create by itself and waits for the quit worker at its end; state,
 * pause, overlay and tray start out empty.
 */
#include "app/program/program.h"

#include "app/onboarding/onboarding.h"
#include "app/overlay/overlay_controller.h"
#include "app/program/command_lane.h"
#include "app/shell/tray.h"
#include "app/state/app_state.h"

namespace orlisk {

// The sink takes the member app, since a has been moved from; app is declared before onboarding
// and so is ready by then.
Program::Program(shell::App a)
    : app(std::move(a)),
      command_lane(std::make_shared<CommandLane>()),
      side_lanes(std::make_shared<CommandLanes>()),
      onboarding(std::make_shared<Onboarding>(app_event_sink(app))) {}
Program::~Program() {
  // The quit's worker uses the program without a share of it.
  if (quit_worker.joinable()) quit_worker.join();
}

EventSink app_event_sink(shell::App app) {
  // The sink holds its own copy of the app handle, not a reference to the Program.
  return [app](std::string_view event, const nlohmann::ordered_json& payload) mutable {
    (void)app.emit(event, payload);
  };
}

}  // namespace orlisk
