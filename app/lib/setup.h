// Set-up: once, on the UI thread, when the event loop has started, in this
// order: the database-error box (when the store fell back to memory), the
// tray, the autostart entry, the dictation engine with its replacement
// pairs, the overlay in state active with the hotkey label, the onboarding
// window on a first run, and the main-thread watchdog.
//
// Only the tray can fail set-up; every other failure is logged or dropped
// as its step says, and the program runs on (without dictation when the
// engine cannot start).
//
// Thread rule: UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/lib/shell.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class SttRouter;

// Shows the store's failure text in a warning box that does not wait.
void show_database_error_dialog(const std::string& text);
// Enables or disables the session autostart entry as config.autostart
// says. Fails with the autostart service's error.
Status sync_autostart(const AppConfig& config);

Status setup_app(std::shared_ptr<Shell> shell, std::optional<std::string> db_error_text,
                 std::shared_ptr<SttRouter> router);

}  // namespace orlisk
