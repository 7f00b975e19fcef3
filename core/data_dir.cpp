/*
 * Builds the path from the first environment variable that absolute_env accepts; unset, empty and
 * relative values all give nullopt, which moves the lookup on to the next one.
 */
#include "core/data_dir.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace orlisk {
namespace {

// The variable's value when set to an absolute path.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  std::filesystem::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::filesystem::path data_dir() {
  if (auto appdata = absolute_env("APPDATA")) return *appdata / "Orlisk";
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg / "Orlisk";
  if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / "Orlisk";
  // The error_code overload reports failure through ec instead of throwing filesystem_error.
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) cwd = ".";
  return cwd / ".orlisk-data";
}

}  // namespace orlisk
