/*
 * Posts work from other threads to the one that runs the GLib main loop. Each test marks its own
 * thread as the UI thread before anything is posted. Once the loop is marked as ended, posts are
 * refused and waiting calls return empty.
 */
#include "app/platform/ui_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace orlisk {
namespace {

TEST(UiThread, PostAndWaitFromWorkers) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  mark_ui_thread();
  int sum = 0;  // touched only on the UI thread
  std::thread worker([&] {
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(post_to_ui([&sum, i] { sum += i; }));
    // Queued behind the hundred additions, so it reads 1 + 2 + ... + 100 = 5050.
    std::optional<int> seen = run_on_ui<int>([&] { return sum; });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, 5050);  // tasks run in order
    EXPECT_FALSE(on_ui_thread());
    // Quitting from a task means it cannot come before the loop runs, when it would be lost.
    post_to_ui([loop] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  worker.join();
  mark_ui_loop_ended();
  EXPECT_FALSE(post_to_ui([] {}));
  std::thread([] { EXPECT_FALSE(run_on_ui<int>([] { return 1; }).has_value()); }).join();
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

TEST(UiThread, EndingTheLoopDestroysQueuedTasksAndWakesWaiters) {
  mark_ui_thread();
  struct Flag {
    bool* destroyed;
    ~Flag() { *destroyed = true; }
  };
  bool destroyed = false;
  bool ran = false;
  auto flag = std::make_shared<Flag>(&destroyed);
  // The queued task becomes the flag's only owner, so the flag's destruction shows the task's own.
  ASSERT_TRUE(post_to_ui([flag = std::move(flag), &ran] { ran = true; }));
  // Starts with a value, so an empty result proves the waiter assigned it.
  std::optional<int> answer = 0;
  std::thread waiter([&] { answer = run_on_ui<int>([] { return 1; }); });
  // Both tasks are queued; the loop never runs them.
  while (g_main_context_pending(nullptr) == FALSE) std::this_thread::yield();
  // The first task alone makes the context pending; the pause gives the waiter time to queue its
  // own.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  mark_ui_loop_ended();
  waiter.join();
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

}  // namespace
}  // namespace orlisk
