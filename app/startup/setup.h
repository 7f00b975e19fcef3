// Set-up: once, on the UI thread, when the event loop has started, in this
// order: the database-error box (when the store fell back to memory) and
// the settings-error box (when config.json could not be read), the
// tray and the quit signals, the autostart entry (left as it is while the
// user's settings could not be read), the release of keys an
// earlier process left held, the dictation engine with its replacement
// pairs, the overlay in state active with the hotkey label, the onboarding
// window on a first run, and the main-thread watchdog.
//
// Only the tray can fail set-up; every other failure is logged or dropped
// as its step says, and the program runs on (without dictation when the
// engine cannot start).
//
// Thread rule: UI thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/program/program.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class SttRouter;

// Shows the store's failure text in a warning box that does not wait.
void show_database_error_dialog(const std::string& text);
// The box text for a config.json at path that failed to load: the error,
// the file, and that it is kept as "<name>.broken-<UTC time>" before the
// first save.
std::string config_error_text(const Error& error, const std::filesystem::path& path);
// Shows that text in a warning box that does not wait.
void show_config_error_dialog(const std::string& text);
// The box text for the first failed history save of a run.
std::string history_error_text(const std::string& error, const std::filesystem::path& path);
// Releases keys the XTEST device still holds; the outcome is logged.
void release_stuck_keys();

// The settings to run with when config.json could not be read: the
// defaults, except what reaches beyond the data folder. The user's choices
// for the desktop session are unknown, so they are taken from the session
// as it is (the autostart entry there or not) instead of the defaults; a
// later save then keeps them as they are.
AppConfig settings_for_unread_file();

// config_error: the settings-error box text, when config.json failed to
// load; then nothing is applied to the desktop session.
Status setup_app(std::shared_ptr<Program> program, std::optional<std::string> db_error_text,
                 std::shared_ptr<SttRouter> router,
                 std::optional<std::string> config_error = std::nullopt);

}  // namespace orlisk
