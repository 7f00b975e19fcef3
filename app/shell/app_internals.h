// The internals of the application shared by the files of app/shell: the
// object behind every App and Window handle (AppInternals), the window
// records, and the pieces of the life cycle that live in files of their own
// (the page scheme, the restart).
// Not for use outside app/shell. Thread rule: as each member says; most are
// for the UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/glib_ptr.h"
#include "app/platform/ui_thread.h"
#include "app/shell/app.h"
#include "app/shell/bridge.h"

namespace orlisk::shell {

// The module's error texts.
inline std::string loop_not_running_text() { return "event loop not running"; }
inline std::string window_not_found_text(std::string_view label) {
  return "window " + std::string(label) + " not found";
}
inline std::string window_exists_text(std::string_view label) {
  return "a window labelled " + std::string(label) + " already exists";
}

struct WindowRec {
  AppInternals* app = nullptr;  // the application the window belongs to
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK (a toplevel); destroyed with the window
  WebKitWebView* view = nullptr;
  bool resizable = true;
  int width = 0;   // the last inner size asked for (logical)
  int height = 0;
  std::optional<LogicalSize> min_size;
  bool fit_work_area = false;
  // With fit_work_area: the largest inner size the monitor's work area
  // leaves the window (less its frame, once the window manager drew one).
  std::optional<LogicalSize> room;
};

struct AppInternals : std::enable_shared_from_this<AppInternals> {
  // Constant after create().
  AppOptions options;
  std::string origin;

  // Hooks: set before run(), then used on the UI thread only.
  std::move_only_function<Status(App&)> setup;
  std::function<void(App&, const std::vector<std::string>&, const std::string&)> second_instance;
  std::function<void(App&, ExitRequest&)> exit_handler;
  std::function<void(App&, const std::string&)> window_closed;
  std::function<bool(int)> restart_failed;
  CommandHandler command_handler;
  AccessList access;
  SaveChooser test_save_chooser;  // none: the user's save dialog

  // UI thread only.
  GObjectPtr<GtkApplication> gapp;
  GObjectPtr<WebKitWebContext> context;
  std::map<std::string, std::unique_ptr<WindowRec>, std::less<>> windows;
  bool primary = false;
  bool running = false;  // from start-up until the loop ends
  bool exiting = false;
  int exit_code = 0;
  bool restarting = false;
  std::vector<std::string> argv;
  // The program file as it was at start; a restart runs what is there then
  // (an installed update replaces the file, and /proc/self/exe would still
  // name the old, deleted one).
  std::string program_path;

  // Events waiting for the UI thread; guarded by events_mu.
  std::mutex events_mu;
  std::vector<QueuedEvent> events;
  bool flush_pending = false;

  App handle() { return App(shared_from_this()); }
  WindowRec* find(std::string_view label);
  Result<Window> create_window_on_ui(WindowOptions options);
  void request_exit(std::optional<int> code);
  bool queue_event(std::string target, std::string_view event, const JsonText& payload);
  void flush_events();
  void window_destroyed(WindowRec* rec);
};

// Serves the embedded pages under the app's scheme on the internals' web
// context (app_scheme.cpp). Once, at start-up.
void register_page_scheme(AppInternals& app);

// Once the loop has ended after restart(): ends the web views' processes,
// then executes the program file anew with the same arguments
// (app_restart.cpp). Returns 1 only when that fails.
int exec_restart(AppInternals& app);

// Runs fn on the UI thread while the loop runs and returns its result;
// fails with loop_not_running_text() otherwise.
template <class T>
Result<T> on_ui(const std::shared_ptr<AppInternals>& app, std::move_only_function<Result<T>()> fn) {
  std::optional<Result<T>> out = run_on_ui<Result<T>>([&]() -> Result<T> {
    if (!app->running) return fail(loop_not_running_text());
    return fn();
  });
  if (!out) return fail(loop_not_running_text());
  return std::move(*out);
}

// Runs fn on the open window with this label, on the UI thread; fails with
// window_not_found_text() when there is none.
template <class T, class Fn>
Result<T> with_window(const std::shared_ptr<AppInternals>& app, const std::string& label, Fn fn) {
  return on_ui<T>(app, [&]() -> Result<T> {
    WindowRec* rec = app->find(label);
    if (!rec) return fail(window_not_found_text(label));
    return fn(*rec);
  });
}

}  // namespace orlisk::shell
