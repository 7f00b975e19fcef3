/*
 * These tests check what the program writes to its log: lines for uncaught exceptions, the daily
 * file with GLib's messages routed into it, and the periodic liveness lines. Some capture log
 * lines in memory, others start the real file logger in a temporary directory and read the file
 * back. The logger, the failure hook and the UI-thread mark are process-wide, so the tests restore
 * or close what they install where later tests could be affected.
 */
#include "app/program/logging.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/log/log.h"
#include "app/platform/threads.h"
#include "app/platform/ui_thread.h"
#include "app/startup/liveness.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

TEST(Logging, PanicLineThenPreviousHook) {
  test::LogCapture capture("info");
  int previous_calls = 0;
  // The counting hook goes in first, so that install_panic_logging finds it as the previous hook
  // and must pass the failure on to it. The hook refers to a local variable, which is why the
  // earlier one is put back before the test ends.
  FailureHook before = set_failure_hook([&](const Failure&) { ++previous_calls; });
  install_panic_logging();
  auto t = spawn_joinable("dictation-loop", [] { throw std::runtime_error("index out of range"); });
  ASSERT_TRUE(t);
  t->join();
  set_failure_hook(std::move(before));
  auto lines = capture.matching("PANIC");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERROR orlisk_lib: PANIC location=<unknown> thread=dictation-loop "
                          "panic=index out of range\n"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(previous_calls, 1);
}

TEST(Logging, FallsBackToStandardErrorWhenLogsCannotBeMade) {
  test::TempDir dir;
  // A regular file already holds the name "logs", so the directory cannot be created and file
  // logging has to give up.
  std::ofstream(dir.path() / "logs") << "a file where the directory should be";
  LoggingSetup setup = init_logging(dir.path());
  EXPECT_FALSE(setup.to_file);
  EXPECT_FALSE(setup.fallback_reason.empty());
  log::uninstall_logger();
}

TEST(Logging, WritesTheDailyFileAndRoutesGlibMessages) {
  test::TempDir dir;
  // Colour codes inside a line would break the plain text searches below.
  setenv("NO_COLOR", "1", 1);
  LoggingSetup setup = init_logging(dir.path() / "Orlisk");
  ASSERT_TRUE(setup.to_file) << setup.fallback_reason;
  route_glib_logs();
  log::info(kLogTarget, "Orlisk starting", {log::text("version", "0.7.26")});
  // GLib has two logging entry points, structured and classic, and both must reach the file. The
  // structured one formats its message, so the 7 has to appear in place of %d.
  g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "widget trouble %d", 7);
  g_log("WebKit", G_LOG_LEVEL_MESSAGE, "page loaded");
  log::uninstall_logger();
  std::ifstream in(setup.file);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("orlisk_lib: Orlisk starting version=\"0.7.26\""), std::string::npos) << all;
  EXPECT_NE(all.find(" WARN Gtk: widget trouble 7"), std::string::npos) << all;
  EXPECT_NE(all.find("page loaded"), std::string::npos);
  EXPECT_EQ(setup.file.parent_path().filename(), "logs");
  EXPECT_EQ(setup.file.filename().string().rfind("orlisk.log.", 0), 0u);
}

TEST(Liveness, HeartbeatCountsFromOne) {
  test::LogCapture capture("info");
  std::stop_source stop;
  std::thread t([&] { run_heartbeat(10ms, stop.get_token()); });
  // The wait ends at the third line or after 500 sleeps of 5 ms, about 2.5 seconds, so a stalled
  // heartbeat fails the test instead of hanging it.
  for (int i = 0; i < 500 && capture.matching("heartbeat").size() < 3; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  stop.request_stop();
  t.join();
  auto lines = capture.matching("heartbeat");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("orlisk_lib: heartbeat tick=1\n"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("heartbeat tick=3\n"), std::string::npos);
}

TEST(Liveness, WatchdogLinesStopWhileTheLoopIsBlockedAndCatchUp) {
  test::LogCapture capture("info");
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  mark_ui_thread();
  std::stop_source stop;
  std::thread watchdog([&] { run_main_thread_watchdog(10ms, stop.get_token()); });
  // Block the event loop: posted tasks queue up and log nothing.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(capture.matching("main-thread heartbeat").empty());
  // The watchdog is stopped and joined before the quit task is posted, so the quit queues behind
  // the heartbeats already waiting. Posted earlier, it could end the loop before they had run.
  stop.request_stop();
  watchdog.join();
  post_to_ui([loop] { g_main_loop_quit(loop); });
  g_main_loop_run(loop);  // the queued tasks run now, one line each
  mark_ui_loop_ended();
  EXPECT_GE(capture.matching("orlisk_lib: main-thread heartbeat\n").size(), 3u);
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// The statement dies in a child process, so the evidence is the log file it leaves behind, read
// here by the parent. The name "main" belongs to the child's main thread; the throwing thread has
// none and is logged as <unnamed>.
TEST(LoggingDeathTest, AnUncaughtExceptionLeavesAPanicLine) {
  test::TempDir dir;
  std::filesystem::path logs = dir.path() / "logs";
  EXPECT_DEATH(
      {
        setenv("NO_COLOR", "1", 1);
        (void)init_logging(dir.path());
        install_panic_logging();
        set_thread_name("main");
        std::thread([] { throw std::logic_error("unguarded"); }).join();
      },
      "");
  std::string all;
  for (auto& e : std::filesystem::directory_iterator(logs)) {
    std::ifstream in(e.path());
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(all.find("ERROR orlisk_lib: PANIC location=<unknown> thread=<unnamed> panic=unguarded"),
            std::string::npos)
      << all;
}

}  // namespace
}  // namespace orlisk
