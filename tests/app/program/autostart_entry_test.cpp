// The program's autostart entry against a private XDG_CONFIG_HOME.
#include "app/program/autostart_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/autostart.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

TEST(AutostartEntry, FollowsTheSetting) {
  test::TempDir home;
  test::EnvVar config_home("XDG_CONFIG_HOME", home.path().string());
  AppConfig on = default_config();
  on.autostart = true;
  EXPECT_TRUE(sync_autostart(on));
  auto file = shell::autostart_file("Orlisk");
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  AppConfig off = on;
  off.autostart = false;
  EXPECT_TRUE(sync_autostart(off));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(sync_autostart(off));  // already off: still fine
}

}  // namespace
}  // namespace orlisk
