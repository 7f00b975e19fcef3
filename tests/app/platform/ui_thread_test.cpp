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
    std::optional<int> seen = run_on_ui<int>([&] { return sum; });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, 5050);  // tasks run in order
    EXPECT_FALSE(on_ui_thread());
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
