#include "app/startup/exit_handler.h"

#include "app/log/log.h"
#include "app/program/logging.h"

namespace orlisk {

void on_exit_requested(shell::App&, shell::ExitRequest& request) {
  log::warn(kLogTarget, "exit requested", {log::opt_num("code", request.code)});
  if (!request.code) request.prevent();
}

}  // namespace orlisk
