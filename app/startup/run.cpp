#include "app/startup/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/commands/command_table.h"
#include "app/commands/hotkey_capture.h"
#include "app/db/db.h"
#include "app/dictation/pause_flag.h"
#include "app/log/log.h"
#include "app/overlay/overlay_controller.h"
#include "app/overlay/overlay_window_shell.h"
#include "app/platform/threads.h"
#include "app/program/command_lane.h"
#include "app/program/logging.h"
#include "app/program/manifest.h"
#include "app/program/program.h"
#include "app/shell/autostart.h"
#include "app/shell/dialogs.h"
#include "app/startup/desktop_session.h"
#include "app/startup/exit_handler.h"
#include "app/startup/liveness.h"
#include "app/startup/permissions.h"
#include "app/startup/setup.h"
#include "app/startup/windows.h"
#include "app/state/app_state.h"
#include "app/stt/cloud/cloud_stt.h"
#include "app/stt/router/new_router.h"
#include "app/stt/router/stt_router.h"
#include "app/update/update_check.h"
#include "core/data_dir.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

// How long the end of a quit waits for the dictation loop to let go.
constexpr std::chrono::milliseconds kDictationEndLimit{2000};
// How long it waits for a local recognition that is told to stop.
constexpr std::chrono::milliseconds kLocalEndLimit{3000};

// Ends the process as an unexpected failure of start-up.
[[noreturn]] void fatal(const std::string& message) {
  report_failure({"<unknown>", current_thread_name(), message});
  std::fflush(nullptr);
  std::_Exit(kFatalExitCode);
}

std::string database_error_text(const Error& error, const std::filesystem::path& path) {
  return "Не удалось открыть базу данных:\n" + error.outermost() + "\n\nФайл: " + path.string() +
         "\n\nПриложение продолжит работу, но история, сниппеты и словарь этой сессии не "
         "сохранятся после перезапуска.";
}

}  // namespace

int run(int argc, char** argv) {
  // The data directory and the log first, so everything after is logged.
  std::filesystem::path dir = data_dir();
  (void)init_logging(dir);
  route_glib_logs();
  set_thread_name("main");
  // Failures of any thread are logged; the heartbeat's lines in the log,
  // beside the watchdog's (set-up), show whether the event loop is alive.
  install_panic_logging();
  (void)start_heartbeat();

  // The manifest (identity, version, updates) is compiled in; it fails to
  // read only with a broken build.
  auto manifest = build_manifest();
  log::info(kLogTarget, "Orlisk starting",
            {log::text("version", manifest ? manifest->version : std::string("?"))});
  if (!manifest) fatal("the built-in manifest does not read: " + manifest.error().chain());
  const std::string executable = shell::current_executable();
  if (!executable.empty()) remove_update_leftovers(executable);

  // Without an X11 display there is nothing to run on; say so where the
  // user who started the program looks, not only in the log.
  if (Status display = require_x11_display(); !display) {
    log::error(kLogTarget, "cannot start without an X11 display",
               {log::display("error", display.error().chain())});
    std::fputs(no_display_message(display.error()).c_str(), stderr);
    return kNoDisplayExitCode;
  }
  select_x11_backend();
  const bool wayland = wayland_session();

  // The settings; when they cannot be read the program runs on defaults
  // and says so once the loop runs.
  AppConfig config;
  std::optional<std::string> config_error;
  if (auto loaded = load_or_create_config()) {
    config = std::move(*loaded);
  } else {
    log::error(kLogTarget, "failed to load config, using defaults",
               {log::display("error", loaded.error().outermost())});
    config = settings_for_unread_file();
    // The file stays as it is; the first save keeps it aside (settings_file.h).
    config_error = config_error_text(loaded.error(), config_path());
  }

  // The store; a file that cannot be opened leaves an in-memory one.
  std::optional<std::string> db_error_text;
  auto opening = Db::open_or_in_memory();
  if (!opening) fatal("in-memory database fallback must succeed: " + opening.error().chain());
  if (opening->file_error) {
    std::filesystem::path db_path = dir / "orlisk.db";
    log::error(kLogTarget, "failed to open file database; falling back to in-memory",
               {log::display("error", opening->file_error->outermost()),
                log::display("path", db_path.string())});
    db_error_text = database_error_text(*opening->file_error, db_path);
  }

  // The recogniser, with what the settings say about it.
  std::shared_ptr<SttRouter> router = new_router(config.stt, config.api_base_url, config.cloud_model);
  router->seed_perf(config.perf_rtf);
  router->cloud().set_cloud_prompt(config.stt_prompt);

  // The shared state and the pause flag.
  auto state = std::make_shared<AppState>(config, opening->db, router,
                                          opening->file_error.has_value());
  auto pause = std::make_shared<PauseFlag>(state->settings().paused);

  // The application and its hooks. The program owns the application; the
  // hooks the application keeps reach the program through a weak
  // reference, so nothing holds itself alive and everything built here
  // goes at the end of a quit.
  shell::App app = shell::App::create({.app_id = manifest->identifier});
  auto program = std::make_shared<Program>(app);
  program->state = state;
  program->pause = pause;
  program->overlay = OverlayController::create(make_shell_overlay_host(app));
  const std::weak_ptr<Program> weak = program;
  app.set_access_list(build_access_list());
  app.on_second_instance([](shell::App& a, const std::vector<std::string>& args,
                            const std::string& cwd) { on_second_instance(a, args, cwd); });
  app.set_command_handler(program_command_handler(weak));
  app.on_exit_requested(exit_handler(program));
  app.on_restart_failed([executable](int error) { return put_back_running_program(executable, error); });
  // A hotkey capture that the settings page did not end ends with its window;
  // behind the commands already queued, which take AppState off this thread.
  app.on_window_closed([weak](shell::App&, const std::string& label) {
    std::shared_ptr<Program> p = weak.lock();
    if (label != "settings" || !p) return;
    (void)p->command_lane->post([p] { set_hotkey_capture(*p->state, false); });
  });
  app.on_ready([weak, db_error_text, router, config_error, wayland](shell::App&) mutable {
    std::shared_ptr<Program> p = weak.lock();
    if (!p) return Status{};
    Status status = setup_app(p, std::move(db_error_text), router, std::move(config_error));
    if (status && wayland) {
      log::warn(kLogTarget,
                "Wayland session: the hotkey, foreground-program detection and typing reach only "
                "X11 programs");
      (void)shell::show_message({.title = kWaylandNoticeTitle,
                                 .text = kWaylandNotice,
                                 .kind = shell::DialogKind::Warning});
    }
    return status;
  });

  // The event loop, until the program quits.
  const int code = app.run(argc, argv);

  // The loop has ended (a quit, or a restart whose program could not be
  // started): no command can arrive any more, and the ones still queued
  // hold shares of the program, so they go unrun. The rest goes in the
  // reverse order of its making; the store closes when the last share of it
  // goes, which is here unless a command or a dictation is still running.
  program->command_lane->close();
  program->side_lanes->close();
  // The dictation loop has been told to stop; it may have been waiting for
  // the UI thread, which no longer answers, so it ends within moments.
  if (program->dictation_end) (void)program->dictation_end->wait_for(kDictationEndLimit);
  // A recording's worker may still be recognising locally; the recogniser's
  // library must be left alone before the process's static objects go.
  // whisper.cpp looks for the stop only between its passes, and one pass of
  // a large model on a busy processor can outlast the wait: then its threads
  // still use the library's static objects, so the process ends here without
  // destroying them (the log is written line by line, and the store's file
  // stays whole without a close).
  if (!router->local().end_for_exit(kLocalEndLimit)) {
    log::warn(kLogTarget, "local recognition still running at exit");
    std::_Exit(code);
  }
  const std::weak_ptr<Db> store = state->db;
  program.reset();
  pause.reset();
  state.reset();
  router.reset();
  opening->db.reset();
  if (store.expired()) {
    log::info(kLogTarget, "store closed");
  } else {
    log::warn(kLogTarget, "store still in use at exit");
  }
  return code;
}

}  // namespace orlisk
