#include "app/startup/tray_menu.h"

#include <chrono>

#include "app/commands/pause.h"
#include "app/dictation/dictation_service.h"
#include "app/inject/injection_gate.h"
#include "app/log/log.h"
#include "app/platform/clipboard.h"
#include "app/platform/one_shot.h"
#include "app/platform/quit_signals.h"
#include "app/platform/threads.h"
#include "app/platform/ui_thread.h"
#include "app/program/logging.h"
#include "app/shell/assets.h"
#include "app/shell/tray.h"
#include "app/startup/windows.h"
#include "app/state/app_state.h"

namespace orlisk {
namespace {

// How long quitting waits for a paste or typing run to let go of its keys.
constexpr std::chrono::milliseconds kInjectionGrace{1000};

}  // namespace

Status build_tray(Program& program) {
  program.tray.reset();  // the old icon goes first
  Program* s = &program;  // the Program outlives the tray: it owns it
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
  program.tray = std::move(*tray);
  refresh_pause_item(program);
  return {};
}

void handle_tray_menu_event(Program& program, std::string_view id) {
  if (id == "settings") {
    show_window(program.app, "settings", "/settings");
  } else if (id == "history") {
    show_window(program.app, "history", "/history");
  } else if (id == "pause") {
    queue_pause_toggle(program);
  } else if (id == "quit") {
    quit_app(program);
  }
}

namespace {

// The part of a quit that waits, off the UI thread. Once taken out of
// AppState (whose lock a save may hold meanwhile), no command can reach the
// dictation service; it is stopped (the keyboard-hook thread joined). A
// paste on a dictation worker may be between its key presses: the process
// must not end before it has let go of them. Returns the cell that settles
// once the dictation loop has let go of what it used (none without a
// service).
std::shared_ptr<OneShot<bool>> stop_what_waits(const std::shared_ptr<AppState>& state) {
  std::unique_ptr<DictationService> service;
  if (state) service = state->take_dictation();
  std::shared_ptr<OneShot<bool>> loop_end;
  if (service) {
    service->stop();
    loop_end = service->loop_end();
  }
  service.reset();
  if (!close_injection_gate(kInjectionGrace)) {
    log::warn(kLogTarget, "key injection still running at quit");
  }
  return loop_end;
}

// The end of a quit, on the UI thread.
void finish_quit(Program& program, std::shared_ptr<OneShot<bool>> loop_end) {
  program.dictation_end = std::move(loop_end);
  // The restored clipboard belongs to this program: a clipboard manager
  // keeps it after the exit.
  store_clipboard_for_exit();
  // Inside the tray's own menu signal (a quit that could not start its
  // worker), the D-Bus menu server still walks the menu after this returns:
  // the icon goes from the loop instead, before the exit request posted
  // behind it.
  Program* s = &program;  // the Program outlives the loop
  if (!post_to_ui([s] { s->tray.reset(); })) program.tray.reset();
  (void)program.app.exit(0);
}

}  // namespace

void quit_app(Program& program) {
  if (program.quit_worker.joinable()) return;  // a quit is under way
  // The worker holds no share of the program, which joins it when it goes;
  // what the worker posts back runs only while the loop, and so the
  // program, is there.
  Program* p = &program;
  Result<std::thread> worker =
      spawn_joinable("quit", [p, state = program.state] {
        std::shared_ptr<OneShot<bool>> loop_end = stop_what_waits(state);
        (void)post_to_ui([p, loop_end] { finish_quit(*p, loop_end); });
      });
  if (worker) {
    program.quit_worker = std::move(*worker);
    return;
  }
  log::warn(kLogTarget, "quit waits on the UI thread",
            {log::display("error", worker.error().message)});
  finish_quit(program, stop_what_waits(program.state));
}

void install_quit_signals(const std::shared_ptr<Program>& program) {
  // The watch outlives the program (it stays for the process): it must not
  // keep the program alive.
  Status watched = watch_quit_signals([weak = std::weak_ptr<Program>(program)](int sig) {
    log::info(kLogTarget, "quit signal received", {log::num("signal", sig)});
    if (std::shared_ptr<Program> p = weak.lock()) quit_app(*p);
  });
  if (!watched) {
    log::warn(kLogTarget, "quit signals keep their default action",
              {log::display("error", watched.error().chain())});
  }
}

}  // namespace orlisk
