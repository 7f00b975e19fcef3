// One instance per session: a second process with the same id hands its
// arguments to the first and ends.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/child_processes.h"
#include "app/platform/ui_thread.h"
#include "app/shell/app.h"
#include "app/shell/autostart.h"
#include "app/update/update_check.h"
#include "support/app_runner.h"
#include "support/temp_dir.h"

namespace orlisk::shell {
namespace {

constexpr const char* kIdVar = "ORLISK_TEST_SECOND_INSTANCE_ID";

// Run by the test below in a child process: the second launch.
TEST(SingleInstance, SecondLaunchHelper) {
  const char* id = std::getenv(kIdVar);
  if (!id) GTEST_SKIP() << "runs only as the second launch of HandsOverToTheFirst";
  App app = App::create({.app_id = id});
  bool ready = false;
  app.on_ready([&](App& a) -> Status {
    ready = true;
    a.exit(5);
    return {};
  });
  std::string prog = "orlisk", extra = "--extra", arg = "arg with space";
  char* argv[] = {prog.data(), extra.data(), arg.data(), nullptr};
  EXPECT_EQ(app.run(3, argv), 0);
  EXPECT_FALSE(ready);
}

TEST(SingleInstance, HandsOverToTheFirst) {
  const std::string id = test::unique_app_id("single");
  App app = App::create({.app_id = id});
  std::mutex mu;
  std::vector<std::vector<std::string>> handed;
  bool on_ui = false;
  app.on_second_instance([&](App&, const std::vector<std::string>& args, const std::string& cwd) {
    std::lock_guard lock(mu);
    handed.push_back(args);
    on_ui = on_ui_thread();
    EXPECT_FALSE(cwd.empty());
  });
  int code = test::run_app_test(app, [&](App&) {
    gchar** env = g_environ_setenv(g_get_environ(), kIdVar, id.c_str(), TRUE);
    const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=SingleInstance.SecondLaunchHelper",
                           nullptr};
    gint status = -1;
    gchar* out = nullptr;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                             nullptr, &out, nullptr, &status, &error))
        << (error ? error->message : "");
    g_strfreev(env);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << out;
    g_free(out);
    EXPECT_TRUE(test::wait_until([&] {
      std::lock_guard lock(mu);
      return handed.size() == 1;
    }));
  });
  EXPECT_EQ(code, 0);
  std::lock_guard lock(mu);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], (std::vector<std::string>{"orlisk", "--extra", "arg with space"}));
  EXPECT_TRUE(on_ui);
}

constexpr const char* kRestartFileVar = "ORLISK_TEST_RESTART_FILE";

// Runs `program` with one test filter and extra environment to its end;
// true when it exited with 0. `out` gets its standard output.
bool run_child(const std::string& program, const std::string& filter,
               const std::vector<std::pair<const char*, std::string>>& vars, std::string& out) {
  gchar** env = g_get_environ();
  for (const auto& [name, value] : vars) env = g_environ_setenv(env, name, value.c_str(), TRUE);
  std::string filter_arg = "--gtest_filter=" + filter;
  const gchar* argv[] = {program.c_str(), filter_arg.c_str(), nullptr};
  gint status = -1;
  gchar* text = nullptr;
  bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                              nullptr, &text, nullptr, &status, nullptr);
  g_strfreev(env);
  out = text ? text : "";
  g_free(text);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

// Run by the test below in a child process: counts its starts in a file,
// restarts on the first and exits with 4 on the second.
TEST(Restart, Helper) {
  const char* file = std::getenv(kRestartFileVar);
  if (!file) GTEST_SKIP() << "runs only as the child of StartsTheProgramAgain";
  int starts = 0;
  std::ifstream(file) >> starts;
  std::ofstream(file, std::ios::trunc) << ++starts;
  App app = App::create({.app_id = std::getenv(kIdVar)});
  app.on_ready([starts](App& a) -> Status {
    if (starts == 1) {
      a.restart();
    } else {
      a.exit(4);
    }
    return {};
  });
  std::string prog = "app_shell_tests", filter = "--gtest_filter=Restart.Helper";
  char* argv[] = {prog.data(), filter.data(), nullptr};
  EXPECT_EQ(app.run(2, argv), 4);
  EXPECT_EQ(starts, 2);
}

TEST(Restart, StartsTheProgramAgain) {
  std::string file = std::string(ORLISK_BINARY_DIR) + "/restart-" + std::to_string(getpid());
  std::remove(file.c_str());
  std::string out;
  // The restarted program ran the helper to its end: exit status 0.
  EXPECT_TRUE(run_child("/proc/self/exe", "Restart.Helper",
                        {{kRestartFileVar, file}, {kIdVar, test::unique_app_id("restart")}}, out))
      << out;
  int starts = 0;
  std::ifstream(file) >> starts;
  EXPECT_EQ(starts, 2);
  std::remove(file.c_str());
}

constexpr const char* kReplacementVar = "ORLISK_TEST_REPLACEMENT";

// Run by the test below in a child process started from a copy of this
// program: on its first start it puts the replacement in place of its own
// file (as an installed update does) and restarts; on the second it writes
// the inode of the file it runs from and exits with 4.
TEST(Restart, ReplacedProgramHelper) {
  const char* file = std::getenv(kRestartFileVar);
  const char* replacement = std::getenv(kReplacementVar);
  if (!file || !replacement) GTEST_SKIP() << "runs only as the child of RunsTheReplacedProgram";
  int starts = 0;
  std::ifstream(file) >> starts;
  std::ofstream(file, std::ios::trunc) << ++starts;
  App app = App::create({.app_id = std::getenv(kIdVar)});
  app.on_ready([starts, file, replacement](App& a) -> Status {
    if (starts == 1) {
      EXPECT_EQ(std::rename(replacement, current_executable().c_str()), 0);
      a.restart();
    } else {
      struct stat st {};
      ::stat("/proc/self/exe", &st);
      std::ofstream(std::string(file) + ".inode", std::ios::trunc) << st.st_ino;
      a.exit(4);
    }
    return {};
  });
  std::string prog = "orlisk", filter = "--gtest_filter=Restart.ReplacedProgramHelper";
  char* argv[] = {prog.data(), filter.data(), nullptr};
  EXPECT_EQ(app.run(2, argv), 4);
}

TEST(Restart, RunsTheReplacedProgram) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::path old_file = dir.path() / "orlisk", new_file = dir.path() / "orlisk-new";
  fs::copy_file("/proc/self/exe", old_file);
  fs::copy_file("/proc/self/exe", new_file);
  struct stat new_stat {};
  ASSERT_EQ(::stat(new_file.c_str(), &new_stat), 0);
  std::string file = (dir.path() / "starts").string();
  std::string out;
  // The second start took the single instance over (it ran set-up) and
  // ran from the new file, not the old one the first start was running.
  EXPECT_TRUE(run_child(old_file.string(), "Restart.ReplacedProgramHelper",
                        {{kRestartFileVar, file},
                         {kReplacementVar, new_file.string()},
                         {kIdVar, test::unique_app_id("replaced")}},
                        out))
      << out;
  int starts = 0;
  std::ifstream(file) >> starts;
  EXPECT_EQ(starts, 2);
  ino_t ran = 0;
  std::ifstream(file + ".inode") >> ran;
  EXPECT_EQ(ran, new_stat.st_ino);
}

constexpr const char* kWebViewVar = "ORLISK_TEST_RESTART_WEBVIEW";

// Run by the test below in a child process: on its first start it opens a
// web view, notes how many child processes it has, and restarts; on the
// second it notes the children it inherited and exits with 4.
TEST(Restart, WebViewHelper) {
  const char* file = std::getenv(kRestartFileVar);
  if (!file || !std::getenv(kWebViewVar)) GTEST_SKIP() << "runs only as the child of EndsTheWebViews";
  int starts = 0;
  std::ifstream(file) >> starts;
  std::ofstream(file, std::ios::trunc) << ++starts;
  const std::string notes = file;
  App app = App::create({.app_id = std::getenv(kIdVar)});
  app.on_ready([starts, notes](App& a) -> Status {
    if (starts == 1) {
      std::thread([a, notes]() mutable {
        auto w = a.create_window({.label = "settings"});
        if (w) test::wait_for_page(*w);
        std::ofstream(notes + ".before") << child_processes().size();
        a.restart();
      }).detach();
    } else {
      std::ofstream(notes + ".after") << child_processes().size();
      a.exit(4);
    }
    return {};
  });
  std::string prog = "app_shell_tests", filter = "--gtest_filter=Restart.WebViewHelper";
  char* argv[] = {prog.data(), filter.data(), nullptr};
  EXPECT_EQ(app.run(2, argv), 4);
}

// An update restart ends the web views' processes before it starts the new
// program, so that none stays behind as its zombie.
TEST(Restart, EndsTheWebViewsProcessesBeforeStartingAgain) {
  test::TempDir dir;
  std::string file = (dir.path() / "starts").string();
  std::string out;
  EXPECT_TRUE(run_child("/proc/self/exe", "Restart.WebViewHelper",
                        {{kRestartFileVar, file},
                         {kWebViewVar, "1"},
                         {kIdVar, test::unique_app_id("webview-restart")}},
                        out))
      << out;
  int starts = 0, before = 0, after = -1;
  std::ifstream(file) >> starts;
  std::ifstream(file + ".before") >> before;
  std::ifstream(file + ".after") >> after;
  EXPECT_EQ(starts, 2);
  EXPECT_GT(before, 0) << "the web view started no process of its own";
  EXPECT_EQ(after, 0);
}

constexpr const char* kBrokenVar = "ORLISK_TEST_BROKEN_REPLACEMENT";

// Run by the test below from a copy of this program: on its first start it
// puts a file that cannot be executed in place of its own (a broken update)
// and restarts, with the program's own hook that puts the previous version
// back; on the second start it exits with 4.
TEST(Restart, BrokenReplacementHelper) {
  const char* file = std::getenv(kRestartFileVar);
  const char* broken = std::getenv(kBrokenVar);
  if (!file || !broken) GTEST_SKIP() << "runs only as the child of PutsThePreviousProgramBack";
  int starts = 0;
  std::ifstream(file) >> starts;
  std::ofstream(file, std::ios::trunc) << ++starts;
  const std::string program = current_executable();
  App app = App::create({.app_id = std::getenv(kIdVar)});
  app.on_restart_failed([program](int error) { return put_back_running_program(program, error); });
  app.on_ready([starts, broken, program](App& a) -> Status {
    if (starts == 1) {
      EXPECT_EQ(std::rename(broken, program.c_str()), 0);
      a.restart();
    } else {
      a.exit(4);
    }
    return {};
  });
  std::string prog = "orlisk", filter = "--gtest_filter=Restart.BrokenReplacementHelper";
  char* argv[] = {prog.data(), filter.data(), nullptr};
  EXPECT_EQ(app.run(2, argv), 4);
}

// A new program that cannot be executed does not end the process without a
// word: the previous program is put back byte for byte and started again.
TEST(Restart, PutsThePreviousProgramBackWhenTheNewOneCannotStart) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::path program = dir.path() / "orlisk", broken = dir.path() / "orlisk-new";
  fs::copy_file("/proc/self/exe", program);
  std::ofstream(broken) << "release notes\n";
  fs::permissions(broken, fs::perms(0755));
  std::string file = (dir.path() / "starts").string();
  std::string out;
  EXPECT_TRUE(run_child(program.string(), "Restart.BrokenReplacementHelper",
                        {{kRestartFileVar, file},
                         {kBrokenVar, broken.string()},
                         {kIdVar, test::unique_app_id("broken")}},
                        out))
      << out;
  int starts = 0;
  std::ifstream(file) >> starts;
  EXPECT_EQ(starts, 2);
  std::ifstream now(program, std::ios::binary), was("/proc/self/exe", std::ios::binary);
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(now), {},
                         std::istreambuf_iterator<char>(was), {}))
      << "the previous program is not back byte for byte";
  for (auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_TRUE(e.path() == program || e.path().filename() == "starts") << e.path();
  }
}

}  // namespace
}  // namespace orlisk::shell
