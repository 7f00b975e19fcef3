/*
 * Turns the exception being handled into a Failure and passes it to one process-wide hook, or to
 * stderr when none is set. The hook sits behind a mutex; the thread name is thread-local and needs
 * no lock.
 */
#include "app/platform/failure.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace orlisk {
namespace {

// Process-wide cell: the failure hook.
std::mutex g_hook_mu;
FailureHook g_hook;

thread_local std::string t_thread_name;

void default_report(const Failure& f) {
  std::fprintf(stderr, "thread '%s' failed at %s:\n%s\n", f.thread.c_str(), f.location.c_str(),
               f.message.c_str());
  std::fflush(stderr);
}

}  // namespace

FailureHook set_failure_hook(FailureHook hook) {
  std::lock_guard lock(g_hook_mu);
  // An unset hook is returned as default_report, so the caller gets something callable to chain
  // to.
  FailureHook previous = g_hook ? std::move(g_hook) : FailureHook(&default_report);
  g_hook = std::move(hook);
  return previous;
}

void report_failure(const Failure& failure) {
  FailureHook hook;
  {
    // Copied under the lock but called after its release, so a hook may itself call
    // set_failure_hook without deadlock.
    std::lock_guard lock(g_hook_mu);
    hook = g_hook;
  }
  try {
    if (hook) {
      hook(failure);
    } else {
      default_report(failure);
    }
  } catch (...) {
  }
}

Failure current_failure(std::source_location where) {
  Failure f;
  f.location = std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
               std::to_string(where.column());
  f.thread = current_thread_name();
  try {
    // Rethrows to sort by type; outside a catch handler this would call std::terminate.
    throw;
  } catch (const std::exception& e) {
    f.message = e.what();
  } catch (const std::string& s) {
    f.message = s;
  } catch (const char* s) {
    f.message = s ? s : "<non-string panic>";
  } catch (...) {
    f.message = "<non-string panic>";
  }
  return f;
}

std::string current_thread_name() { return t_thread_name.empty() ? "<unnamed>" : t_thread_name; }

void set_current_thread_name(std::string name) { t_thread_name = std::move(name); }

void fail_on_ui_thread(const Failure& failure) {
  report_failure(failure);
  // _Exit skips static destructors and need not flush stdio, so flush first.
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace orlisk
