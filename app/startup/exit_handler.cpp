#include "app/startup/exit_handler.h"

#include "app/log/log.h"
#include "app/program/logging.h"
#include "app/shell/tray.h"

namespace orlisk {

std::function<void(shell::App&, shell::ExitRequest&)> exit_handler(
    const std::shared_ptr<Program>& program) {
  return [weak = std::weak_ptr<Program>(program)](shell::App&, shell::ExitRequest& request) {
    log::warn(kLogTarget, "exit requested", {log::opt_num("code", request.code)});
    if (!request.code) {
      request.prevent();
      return;
    }
    // The tray's quit has taken it down already; a restart has not.
    if (std::shared_ptr<Program> p = weak.lock()) p->tray.reset();
  };
}

}  // namespace orlisk
