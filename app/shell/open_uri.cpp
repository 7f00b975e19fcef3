#include "app/shell/open_uri.h"

#include <gio/gio.h>

#include <string>

#include "app/shell/web_memory.h"

namespace orlisk::shell {

Status open_with_default(std::string_view target) {
  std::string uri(target);
  if (uri.starts_with("/")) {
    GFile* file = g_file_new_for_path(uri.c_str());
    char* file_uri = g_file_get_uri(file);
    uri = file_uri;
    g_free(file_uri);
    g_object_unref(file);
  }
  // What this program set for its own web views is not the opened
  // program's business (a browser would run without its JIT).
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : variables_set_for_webkit()) {
    g_app_launch_context_unsetenv(context, name.c_str());
  }
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) {
    std::string message = error ? error->message : "no handler";
    if (error) g_error_free(error);
    return fail("open " + uri + ": " + message);
  }
  return {};
}

}  // namespace orlisk::shell
