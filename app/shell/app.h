// The application: one GTK event loop on the main thread, the webview
// windows by label, commands from pages, events to pages, exit and restart,
// and one instance per user session.
//
//   App app = App::create({.app_id = "com.orlisk.app"});
//   app.set_access_list(permissions());            // default: every call refused
//   app.set_command_handler([](CommandCall& c) {
//     if (c.name != "get_settings") return false;     // -> "Command <name> not found"
//     c.reply.send(nlohmann::ordered_json{{"config", "..."}});  // now, or later from a worker
//     return true;
//   });
//   app.on_ready([](App& a) -> Status {               // once, on the loop's thread
//     auto w = a.create_window({.label = "settings", .url = "index.html#/settings"});
//     return {};                                      // an error ends the process (101)
//   });
//   app.on_exit_requested([](App&, ExitRequest& r) { if (!r.code) r.prevent(); });
//   app.on_second_instance([](App& a, auto& args, auto& cwd) { /* show settings */ });
//   return app.run(argc, argv);                       // the exit code
//
// App is a cheap shared handle: copy it into workers. Threads: create() and
// run() on the main thread, which becomes the UI thread; the hooks run on
// the UI thread; everything else may be called from any thread (calls from
// a worker are carried to the UI thread and, for queries, waited for). After
// the loop has ended every call fails cleanly.
//
// Run events: the last window closing raises an exit request without a code;
// exit(code) and restart() raise one with a code. The handler may refuse
// either with prevent(); otherwise the windows are destroyed, the loop stops
// and run() returns the code (restart() then starts the program anew).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/command_reply.h"
#include "app/shell/json_text.h"
#include "app/shell/window.h"
#include "core/error.h"

namespace orlisk::shell {

class AccessList;
struct AppInternals;  // app_internals.h
struct CommandCall;

inline constexpr int kRestartExitCode = 2147483647;

struct AppOptions {
  // The session-bus name that keeps one instance per user session; a second
  // process with the same id hands over to the first. Empty: no uniqueness.
  std::string app_id;
  // The custom URI scheme under which the embedded pages are served; the
  // app's origin is "<scheme>://app".
  std::string scheme = "orlisk";
  // The embedded PNG used as the windows' default icon ("" for none).
  std::string icon_asset = "/orlisk-icon.png";
};

struct ExitRequest {
  std::optional<int> code;  // none when the last window closed
  bool prevented = false;
  void prevent() { prevented = true; }
};

// Takes a call: returns true when the name is one of its commands and the
// call is (or will be) answered through call.reply, false (and sends
// nothing) otherwise. A handler that returns true may move the call away
// (its arguments can be megabytes); one that returns false leaves it as it
// was. Runs on the UI thread, one call at a time; it must not block, so
// work that may wait goes to a worker that answers when done.
using CommandHandler = std::function<bool(CommandCall&)>;
// Where a file that a page offers for saving goes: it gets the page's
// window label and the suggested file name and answers through done with a
// path, or with nothing to drop the file. Runs on the UI thread; may answer
// later.
using SaveChooser =
    std::function<void(const std::string& label, const std::string& suggested,
                       std::move_only_function<void(std::optional<std::string>)> done)>;

class App {
 public:
  // Builds the application (nothing is shown or registered yet). Main thread.
  static App create(AppOptions options);

  // --- before run(), on the main thread ---
  // Set-up, run once on the UI thread when the loop has started. An error
  // (or an exception) is reported to the failure hook and ends the process
  // with code 101.
  void on_ready(std::move_only_function<Status(App&)> setup);
  // Called on the UI thread when another process with the same app_id
  // starts; it gets that process's arguments and working directory.
  void on_second_instance(
      std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>);
  void on_exit_requested(std::function<void(App&, ExitRequest&)> handler);
  // Called on the main thread after the loop has ended, when the program
  // file could not be executed for a restart, with the errno of execv.
  // Answering true (a runnable file was put back) has run() try once more.
  void on_restart_failed(std::function<bool(int error)> handler);
  // Called on the UI thread with the label of each window that has gone.
  void on_window_closed(std::function<void(App&, const std::string& label)> handler);
  void set_command_handler(CommandHandler handler);
  void set_access_list(AccessList list);

  // Runs the event loop until an exit proceeds and returns its code. In a
  // second instance it hands over to the first and returns 0 at once,
  // without running on_ready. After restart() it does not return: the web
  // views' processes are ended and reaped (at most 2 s) and the program is
  // executed anew (returns 1 when that fails).
  int run(int argc = 0, char** argv = nullptr);

  // --- any thread ---
  // Raises an exit request with code. False when the loop is not running.
  bool exit(int code);
  // Raises an exit request with kRestartExitCode; once it proceeds, run()
  // starts the program again with the same arguments.
  bool restart();
  // Sends an event to every window (emit) or to one label (emit_to). Events
  // from one thread arrive in order. False when the loop is not running.
  // Payloads keep their members' order (see json_text.h).
  bool emit(std::string_view event, const JsonText& payload);
  bool emit(std::string_view event, const nlohmann::ordered_json& payload);
  bool emit_to(std::string_view label, std::string_view event, const JsonText& payload);
  bool emit_to(std::string_view label, std::string_view event,
               const nlohmann::ordered_json& payload);

  // Creates a webview window. Fails when the label is taken or the loop is
  // not running.
  Result<Window> create_window(WindowOptions options);
  // The open window with this label, if any.
  std::optional<Window> get_window(std::string_view label);
  // "<scheme>://app": the origin of the embedded pages.
  std::string origin() const;
  // Test hooks (linked into test programs only): the labels of the open
  // windows; replacing the save dialog of page downloads (before run()).
  std::vector<std::string> test_window_labels();
  void test_set_save_chooser(SaveChooser chooser);

  // Implementation details follow.
  explicit App(std::shared_ptr<AppInternals> internals) : internals_(std::move(internals)) {}

 private:
  std::shared_ptr<AppInternals> internals_;
};

// One call from a page, after the access check. Handlers move it rather
// than copy it: the arguments may be large.
struct CommandCall {
  std::string name;
  nlohmann::json args;               // the page's argument value (null when bytes)
  std::optional<std::string> bytes;  // set when the page sent raw bytes instead of JSON
  std::string label;                 // the calling window
  std::string origin;                // the calling page's origin
  App app;
  CommandReply reply;                // answer exactly once, from any thread
  // Set when the bridge refused to read the arguments (nested too deeply):
  // the reason, which the first argument a command reads is refused with.
  std::optional<std::string> args_refused;
};

}  // namespace orlisk::shell
