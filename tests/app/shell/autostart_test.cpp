/*
 * Checks that the autostart entry written for a program path leads back to exactly that path. One
 * test writes an entry, decodes it with read_back and removes it again; another lets GIO launch
 * the entry and looks for the file that the started script leaves. Both point XDG_CONFIG_HOME at a
 * temporary directory before the first autostart call, so the user's own entries stay untouched.
 */
#include "app/shell/autostart.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/platform/glib_ptr.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace orlisk::shell {
namespace {

namespace fs = std::filesystem;

// Reads the Exec line back the way a desktop does: string unescaping by the
// key-file reader, then shell-style unquoting, then "%%" -> "%".
std::vector<std::string> read_back(const fs::path& file) {
  GKeyFile* kf = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(kf, file.c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(kf);
  std::vector<std::string> out;
  gint argc = 0;
  gchar** argv = nullptr;
  // On failure the message prints exec, so the string is freed after the parse and not before it.
  EXPECT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
  for (gint i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // One sign of the pair is erased and the search moves past the one that stays, so "%%%%"
    // becomes "%%". Without the step, the kept sign would pair up with the next and shrink the
    // result to "%".
    for (size_t p = 0; (p = a.find("%%", p)) != std::string::npos; ++p) a.erase(p, 1);
    out.push_back(a);
  }
  g_strfreev(argv);
  g_free(exec);
  return out;
}

TEST(Autostart, EntryAppearsAndDisappearsWithItsPathQuoted) {
  test::TempDir config;
  test::EnvVar xdg("XDG_CONFIG_HOME", config.path().string());
  // The paths strain different layers: a space needs quoting, quotes, dollar, backtick and
  // backslash need escapes inside the quotes, a percent sign must be doubled, and tab and newline
  // must survive the key-file format.
  const std::vector<std::string> paths = {
      "/opt/orlisk/orlisk",
      "/home/user/My Apps/orlisk",
      "/tmp/it's \"quoted\"/$HOME/`x`/back\\slash/100%/orlisk",
      "/tmp/tab\there/new\nline/orlisk",
  };
  for (const std::string& exe : paths) {
    SCOPED_TRACE(exe);
    ASSERT_TRUE(enable_autostart({.name = "Orlisk", .exe = exe}));
    fs::path file = config.path() / "autostart" / "Orlisk.desktop";
    EXPECT_EQ(autostart_file("Orlisk"), file);
    EXPECT_EQ(autostart_enabled("Orlisk"), true);
    // Exactly one argument must come back; an unquoted "/home/user/My Apps/orlisk" would split
    // into two.
    EXPECT_EQ(read_back(file), std::vector<std::string>{exe});
    ASSERT_TRUE(disable_autostart("Orlisk"));
    EXPECT_EQ(autostart_enabled("Orlisk"), false);
    EXPECT_TRUE(disable_autostart("Orlisk"));  // already gone
  }
}

TEST(Autostart, GioStartsTheProgramBehindAPathWithASpace) {
  test::TempDir config;
  test::EnvVar xdg("XDG_CONFIG_HOME", config.path().string());
  fs::path dir = config.path() / "My Apps";
  fs::create_directories(dir);
  fs::path exe = dir / "orlisk";
  fs::path marker = config.path() / "started";
  {
    // The inner block closes the stream, so the script is complete on disk before it is run;
    // starting a file that is still open for writing can fail.
    std::ofstream script(exe);
    script << "#!/bin/sh\necho started > '" << marker.string() << "'\n";
  }
  fs::permissions(exe, fs::perms::owner_all);
  ASSERT_TRUE(enable_autostart({.name = "Orlisk", .exe = exe.string()}));
  GObjectPtr<GDesktopAppInfo> info(
      g_desktop_app_info_new_from_filename(autostart_file("Orlisk").c_str()));
  ASSERT_NE(info, nullptr);
  GErrorSlot error;
  GPid pid = 0;
  // The flag leaves the child for waitpid below to collect, and the callback hands its pid out
  // through the last user data pointer.
  ASSERT_TRUE(g_desktop_app_info_launch_uris_as_manager(
      info.get(), nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
      [](GDesktopAppInfo*, GPid p, gpointer data) { *static_cast<GPid*>(data) = p; }, &pid,
      error.out()))
      << error.message_or("");
  ASSERT_GT(pid, 0);
  int status = 0;
  // The marker is read after the script has exited, so its line is already written.
  waitpid(pid, &status, 0);
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "started");
}

TEST(Autostart, CurrentExecutableIsThisProgram) {
  EXPECT_TRUE(current_executable().ends_with("/app_shell_tests"));
}

}  // namespace
}  // namespace orlisk::shell
