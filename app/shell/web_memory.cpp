#include "app/shell/web_memory.h"

#include <glib.h>

namespace orlisk::shell {
namespace {

// libglvnd reads this once, at the first EGL call of the process.
constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";
// WebKit reads this once, when the first web context is made: any value
// stops the UI process from reading the system's memory figures every
// second (and waking up for it) to tell web processes about memory
// pressure. Each web process still watches its own size.
constexpr const char* kNoPressureMonitor = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";

}  // namespace

void prepare_gtk_without_gl() { g_setenv("GDK_GL", "disable", FALSE); }

WebKitWebContext* new_lean_web_context() {
  // The web processes inherit the environment when they start (later, at the
  // first page load), and need EGL: the variable is gone again by then.
  g_setenv(kNoPressureMonitor, "1", FALSE);
  const bool ours = g_getenv(kEglVendors) == nullptr;
  if (ours) g_setenv(kEglVendors, "/dev/null", TRUE);
  WebKitWebContext* context = webkit_web_context_new();
  if (ours) g_unsetenv(kEglVendors);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace orlisk::shell
