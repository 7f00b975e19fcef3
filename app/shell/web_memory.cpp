#include "app/shell/web_memory.h"

#include <glib.h>

#include <mutex>

namespace orlisk::shell {
namespace {

// libglvnd reads this once, at the first EGL call of the process.
constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";
// WebKit reads this once, when the first web context is made: any value
// stops the UI process from reading the system's memory figures every
// second (and waking up for it) to tell web processes about memory
// pressure. Each web process still watches its own size.
constexpr const char* kNoPressureMonitor = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";
// JavaScriptCore reads this when it starts in a process (the web process
// inherits it): the pages' scripts are small and run in the interpreter,
// which keeps the JIT's code and profiling data (several MiB in the web
// process) out of memory.
constexpr const char* kNoJit = "JSC_useJIT";

// Process-wide cell: the variables above that this module set itself (the
// user had not), for programs started later to go without.
std::mutex& g_mu = *new std::mutex;
std::vector<std::string>& g_ours = *new std::vector<std::string>;

void set_unless_user_did(const char* name, const char* value) {
  std::lock_guard lock(g_mu);
  if (g_getenv(name) != nullptr) return;
  g_setenv(name, value, TRUE);
  g_ours.emplace_back(name);
}

}  // namespace

void prepare_gtk_without_gl() { set_unless_user_did("GDK_GL", "disable"); }

std::vector<std::string> variables_set_for_webkit() {
  std::lock_guard lock(g_mu);
  return g_ours;
}

GObjectPtr<WebKitWebContext> new_lean_web_context() {
  // The web processes inherit the environment when they start (later, at the
  // first page load), and need EGL: the variable is gone again by then.
  set_unless_user_did(kNoPressureMonitor, "1");
  set_unless_user_did(kNoJit, "0");
  const bool ours = g_getenv(kEglVendors) == nullptr;
  if (ours) g_setenv(kEglVendors, "/dev/null", TRUE);
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  if (ours) g_unsetenv(kEglVendors);
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace orlisk::shell
