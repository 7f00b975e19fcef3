/*
 * Checks which folder data_dir() picks: APPDATA first, then XDG_DATA_HOME, then HOME, then a
 * folder under the working directory. A relative or empty APPDATA and a relative XDG_DATA_HOME are
 * passed over.
 */
#include "core/data_dir.h"

#include <gtest/gtest.h>

#include "support/env_var.h"

namespace orlisk {
namespace {

using test::EnvVar;

TEST(DataDir, LookupOrder) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  struct Case {
    const char* name;
    std::optional<std::string> appdata, xdg, home;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"appdata wins", "/a/roaming", "/x", "/h", "/a/roaming/Orlisk"},
      {"relative appdata ignored", "roaming", "/x", "/h", "/x/Orlisk"},
      {"empty appdata ignored", "", std::nullopt, "/h", "/h/.local/share/Orlisk"},
      {"xdg data home", std::nullopt, "/x/data", "/h", "/x/data/Orlisk"},
      {"relative xdg ignored", std::nullopt, "data", "/h", "/h/.local/share/Orlisk"},
      {"home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Orlisk"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, cwd / ".orlisk-data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case states all three variables, so values already set on the machine that runs the
    // test do not decide the result.
    EnvVar appdata("APPDATA", c.appdata), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(data_dir(), c.expected);
  }
}

}  // namespace
}  // namespace orlisk
