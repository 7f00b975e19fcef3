// One instance per session: a second process with the same id hands its
// arguments to the first and ends.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "app/platform/ui_thread.h"
#include "app/shell/app.h"
#include "support/app_runner.h"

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
  gchar** env = g_environ_setenv(g_get_environ(), kRestartFileVar, file.c_str(), TRUE);
  env = g_environ_setenv(env, kIdVar, test::unique_app_id("restart").c_str(), TRUE);
  const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=Restart.Helper", nullptr};
  gint status = -1;
  gchar* out = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                           nullptr, &out, nullptr, &status, nullptr));
  g_strfreev(env);
  // The restarted program ran the helper to its end: exit status 0.
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << out;
  g_free(out);
  int starts = 0;
  std::ifstream(file) >> starts;
  EXPECT_EQ(starts, 2);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace orlisk::shell
