/*
 * Runs thread bodies inside a catch-all and turns whatever escapes into a Failure for a
 * replaceable process-wide hook. A new thread records its name before run_guarded calls the body,
 * so a report built in the handler can read that name from thread-local storage. The hook is
 * shared under one mutex, while names belong to their thread and need no lock.
 */
#include "app/platform/threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>

namespace orlisk {
namespace {

// Process-wide cell: the failure hook. Never destroyed: a detached thread may
// report a failure while the process exits and its static destructors run.
std::mutex& g_hook_mu = *new std::mutex;
FailureHook& g_hook = *new FailureHook;

thread_local std::string t_name;

void default_report(const Failure& f) {
  std::fprintf(stderr, "thread '%s' panicked at %s:\n%s\n", f.thread.c_str(), f.location.c_str(),
               f.message.c_str());
}

Failure failure_from_current_exception() {
  Failure f{"<unknown>", current_thread_name(), "<non-string panic>"};
  try {
    // Rethrows the exception now being handled to sort it by type, so this may be called only from
    // within a catch block; with none active, the bare throw ends the process.
    throw;
  } catch (const std::exception& e) {
    f.message = e.what();
  } catch (const std::string& s) {
    f.message = s;
  } catch (const char* s) {
    f.message = s ? s : "<non-string panic>";
  } catch (...) {
  }
  return f;
}

}  // namespace

FailureHook set_failure_hook(FailureHook hook) {
  std::lock_guard lock(g_hook_mu);
  FailureHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

void report_failure(const Failure& failure) {
  FailureHook hook;
  {
    std::lock_guard lock(g_hook_mu);
    // Copied so that the hook runs with the mutex released: a hook that itself calls
    // set_failure_hook or report_failure would otherwise deadlock.
    hook = g_hook;
  }
  if (hook) {
    hook(failure);
  } else {
    default_report(failure);
  }
}

void set_thread_name(std::string_view name) {
  t_name = std::string(name);
  // The main thread's kernel name is the process name (ps, pkill): keep it.
  if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return;
  // Linux refuses a longer name outright instead of cutting it: "whisper-idle-unload" becomes
  // "whisper-idle-un".
  std::string short_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), short_name.c_str());
}

std::string current_thread_name() { return t_name.empty() ? "<unnamed>" : t_name; }

bool run_guarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    report_failure(failure_from_current_exception());
    return false;
  }
}

namespace {

std::thread make_thread(std::string name, std::function<void()> fn) {
  return std::thread([name = std::move(name), fn = std::move(fn)] {
    set_thread_name(name);
    run_guarded(fn);
  });
}

}  // namespace

Status spawn_detached(std::string name, std::function<void()> fn) {
  try {
    make_thread(std::move(name), std::move(fn)).detach();
    return {};
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

Result<std::thread> spawn_joinable(std::string name, std::function<void()> fn) {
  try {
    return make_thread(std::move(name), std::move(fn));
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

}  // namespace orlisk
