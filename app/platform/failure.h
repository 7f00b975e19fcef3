// The failure hook: where an exception that escapes a thread or a GTK
// callback ends up, so that it never crosses a C frame or kills the process
// unseen.
//
// Threads started through spawn_thread (app/shell/threads.h), tasks posted
// with post_to_ui and every callback of the webview layer (commands, tray,
// set-up) catch what escapes them and hand it to report_failure(). The hook is
// one process-wide cell: the shell installs its logger there and keeps the
// previous hook to call after logging. The default hook writes one line to
// stderr. A failure on the UI thread then ends the process with code 101
// (fail_on_ui_thread); elsewhere only the failing thread ends.
//
//   FailureHook previous = set_failure_hook(nullptr);
//   set_failure_hook([previous](const Failure& f) { log_panic(f); previous(f); });
//
// Thread rule: every function here may be called from any thread.
#pragma once

#include <exception>
#include <functional>
#include <source_location>
#include <string>

namespace orlisk {

struct Failure {
  std::string location;  // "file:line:column" of the guarded code's start
  std::string thread;    // the thread's name, "<unnamed>" when it has none
  std::string message;   // the exception's text, "<non-string panic>" when not a std::exception
};

using FailureHook = std::function<void(const Failure&)>;

// Replaces the process-wide hook and returns the previous one (the default
// stderr report when none was set). Passing nullptr restores the default.
FailureHook set_failure_hook(FailureHook hook);

// Hands a failure to the hook. Never throws; a throwing hook is ignored.
void report_failure(const Failure& failure);

// Builds the failure for the exception in flight (call inside a catch block).
Failure current_failure(std::source_location where = std::source_location::current());

// The calling thread's name as threads started by this layer set it; the UI
// thread is "main"; other threads are "<unnamed>".
std::string current_thread_name();
void set_current_thread_name(std::string name);

// Reports the failure, then ends the process with exit code 101 (output
// streams flushed, no further clean-up), as a failure on the event loop's
// thread leaves nothing safe to run.
[[noreturn]] void fail_on_ui_thread(const Failure& failure);

// Runs fn; an exception escaping it is reported. Returns false when fn threw.
template <class Fn>
bool run_guarded(Fn&& fn, std::source_location where = std::source_location::current()) {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    report_failure(current_failure(where));
    return false;
  }
}

}  // namespace orlisk
