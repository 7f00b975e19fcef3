#include "app/shell/open_uri.h"

#include <gio/gio.h>

#include <string>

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
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no handler";
    if (error) g_error_free(error);
    return fail("open " + uri + ": " + message);
  }
  return {};
}

}  // namespace orlisk::shell
