// Run events: an exit request is logged ("exit requested" with its code);
// one without a code (the last window closed) is refused, so the program
// stays in the tray; one with a code (quit, restart) proceeds.
// Thread rule: UI thread.
#pragma once

#include "app/shell/app.h"

namespace orlisk {

void on_exit_requested(shell::App& app, shell::ExitRequest& request);

}  // namespace orlisk
