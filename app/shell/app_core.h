// Internals of the application shared by app.cpp and window.cpp: the core
// object behind every App and Window handle, and the window records.
// Not for use outside app/shell.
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
  AppCore* core = nullptr;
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

struct AppCore : std::enable_shared_from_this<AppCore> {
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

// Runs fn on the UI thread while the loop runs and returns its result;
// fails with loop_not_running_text() otherwise.
template <class T>
Result<T> on_ui(const std::shared_ptr<AppCore>& core, std::move_only_function<Result<T>()> fn) {
  std::optional<Result<T>> out = run_on_ui<Result<T>>([&]() -> Result<T> {
    if (!core->running) return fail(loop_not_running_text());
    return fn();
  });
  if (!out) return fail(loop_not_running_text());
  return std::move(*out);
}

}  // namespace orlisk::shell
