/*
 * Defines Shell's constructor and destructor where Tray is a complete type, as its unique_ptr
 * member needs for deletion.
 */
#include "app/lib/shell.h"

#include "app/commands/command_lane.h"
#include "app/overlay/overlay_controller.h"
#include "app/shell/tray.h"
#include "app/state/app_state.h"

namespace orlisk {

Shell::Shell(shell::App a)
    : app(std::move(a)), command_lane(std::make_shared<CommandLane>()) {}
Shell::~Shell() = default;

}  // namespace orlisk
