#include "app/startup/tray_menu.h"

#include <chrono>

#include "app/dictation/dictation_service.h"
#include "app/inject/injection_gate.h"
#include "app/program/logging.h"
#include "app/commands/pause.h"
#include "app/startup/windows.h"
#include "app/shell/assets.h"
#include "app/shell/tray.h"
#include "app/log/log.h"
#include "app/platform/clipboard.h"
#include "app/platform/ui_thread.h"
#include "app/platform/quit_signals.h"
#include "app/state/app_state.h"

namespace orlisk {
namespace {

// How long quitting waits for a paste or typing run to let go of its keys.
constexpr std::chrono::milliseconds kInjectionGrace{1000};

}  // namespace

Status build_tray(Shell& shell) {
  shell.tray.reset();  // the old icon goes first
  Shell* s = &shell;  // the Shell outlives the tray: it owns it
  auto tray = shell::Tray::create({
      .id = "main",
      .tooltip = "Орлиск",
      .icon_png = shell::asset_bytes("/orlisk-icon.png").value_or(std::string()),
      .items = {{"settings", "Настройки"},
                {"history", "История"},
                {"pause", kPauseLabel},
                {},
                {"quit", "Выход"}},
      .activate_item = "settings",
      .on_menu = [s](const std::string& id) { handle_tray_menu_event(*s, id); },
  });
  if (!tray) return fail(tray.error());
  shell.tray = std::move(*tray);
  refresh_pause_item(shell);
  return {};
}

void handle_tray_menu_event(Shell& shell, std::string_view id) {
  if (id == "settings") {
    show_window(shell.app, "settings", "/settings");
  } else if (id == "history") {
    show_window(shell.app, "history", "/history");
  } else if (id == "pause") {
    toggle_pause_from_tray(shell);
  } else if (id == "quit") {
    quit_app(shell);
  }
}

void quit_app(Shell& shell) {
  // Once taken out, no command can reach the service; it is stopped (the
  // keyboard-hook thread joined) with AppState's lock already released, so
  // the UI thread holds it only for the take.
  std::unique_ptr<DictationService> service;
  if (shell.state) service = shell.state->take_dictation();
  if (service) service->stop();
  service.reset();
  // A paste on a dictation worker may be between its key presses; the
  // process must not end before it has let go of them.
  if (!close_injection_gate(kInjectionGrace)) {
    log::warn(kLogTarget, "key injection still running at quit");
  }
  // The restored clipboard belongs to this program: a clipboard manager
  // keeps it after the exit.
  store_clipboard_for_exit();
  // The tray's own Выход arrives inside the menu's signal, which its D-Bus
  // menu server still walks after this returns: the icon goes from the loop
  // instead, before the exit request posted behind it.
  Shell* s = &shell;  // the Shell outlives the loop
  if (!post_to_ui([s] { s->tray.reset(); })) shell.tray.reset();
  (void)shell.app.exit(0);
}

void install_quit_signals(std::shared_ptr<Shell> shell) {
  Status watched = watch_quit_signals([shell](int sig) {
    log::info(kLogTarget, "quit signal received", {log::num("signal", sig)});
    quit_app(*shell);
  });
  if (!watched) {
    log::warn(kLogTarget, "quit signals keep their default action",
              {log::display("error", watched.error().chain())});
  }
}

}  // namespace orlisk
