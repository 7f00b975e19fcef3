#include "app/shell/open_uri.h"

#include <gio/gio.h>

#include <string>

#include "app/platform/glib_ptr.h"
#include "app/shell/web_memory.h"

namespace orlisk::shell {

Status open_with_default(std::string_view target) {
  std::string uri(target);
  if (uri.starts_with("/")) {
    GObjectPtr<GFile> file(g_file_new_for_path(uri.c_str()));
    uri = GCharPtr(g_file_get_uri(file.get())).get();
  }
  // What this program set for its own web views is not the opened
  // program's business (a browser would run without its JIT).
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const std::string& name : variables_set_for_webkit()) {
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  }
  GErrorSlot error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), error.out())) {
    return fail("open " + uri + ": " + error.message_or("no handler"));
  }
  return {};
}

}  // namespace orlisk::shell
