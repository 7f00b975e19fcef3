// Run events: an exit request is logged ("exit requested" with its code);
// one without a code (the last window closed) is refused, so the program
// stays in the tray; one with a code (quit, restart) proceeds, and the
// program's tray goes then, while the loop still runs: once the loop has
// ended the application has destroyed what the indicator stands on, so the
// tray could not be taken down any more.
// Thread rule: UI thread.
#pragma once

#include <functional>
#include <memory>

#include "app/program/program.h"
#include "app/shell/app.h"

namespace orlisk {

// The handler for the program's application. It holds no share of the
// program (the application is the program's).
std::function<void(shell::App&, shell::ExitRequest&)> exit_handler(
    const std::shared_ptr<Program>& program);

}  // namespace orlisk
