// The tray icon "main" with its menu: Настройки, История, Пауза, a
// separator, Выход; tooltip "Орлиск"; the app icon. Choosing an item runs
// handle_tray_menu_event. An indicator reports no left click of its own, so
// its one click (secondary activate) opens the settings window, as a left
// click on the icon does elsewhere.
//
// Pause: the change is queued on the command worker (pause.h); the label
// follows when it lands.
//
// Quit: the waiting happens on a worker of its own, "quit", so the tray, the
// overlay and the windows keep answering meanwhile. The worker takes the
// dictation service out of AppState, then, with the lock released, stops it
// (stop signal, keyboard hook shut down and its thread joined), closes the
// injection gate and waits up to a second for a paste or typing run in
// progress to release its keys. Back on the UI thread the clipboard goes to
// the clipboard manager, the icon is removed and the app is asked to exit
// with code 0. A second quit while one is under way does nothing. SIGTERM,
// SIGINT, SIGHUP and SIGQUIT run the same sequence once set-up has
// installed them.
//
// Thread rule: UI thread.
#pragma once

#include <string_view>

#include "app/program/program.h"
#include "core/error.h"

namespace orlisk {

// (Re)builds the tray, removing an earlier one. Fails with the framework's
// error; then the program has no tray.
Status build_tray(Program& program);
// Runs the action of the item with this id; other ids are ignored.
void handle_tray_menu_event(Program& program, std::string_view id);
// The quit sequence.
void quit_app(Program& program);
// Makes SIGTERM, SIGINT, SIGHUP and SIGQUIT run quit_app on the UI thread
// for the rest of the process (quit_signals.h); when that cannot be set up
// the failure is logged and the signals keep their default action.
void install_quit_signals(const std::shared_ptr<Program>& program);

}  // namespace orlisk
