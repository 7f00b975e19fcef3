#include "app/platform/ui_timer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/platform/ui_thread.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// Runs the default main context for `d`, as the UI thread's loop does.
void run_loop_for(std::chrono::milliseconds d) {
  for (auto end = std::chrono::steady_clock::now() + d; std::chrono::steady_clock::now() < end;) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
}

// Counts its destructions: a call dropped unrun still lets go of what it
// captured.
struct Token {
  int* gone;
  ~Token() { ++*gone; }
};

TEST(UiTimer, OneWaitingCallRunsOnTheLoopAndEveryOtherIsDroppedUnrun) {
  struct Case {
    const char* name;
    int starts;     // starts in a row from a worker thread
    bool cancel;    // cancelled before the delay
    bool destroy;   // the timer goes before the delay
    int want_runs;  // calls run: the last one, or none
  };
  const Case cases[] = {
      {"one start", 1, false, false, 1},
      {"starts in a row keep the last", 20, false, false, 1},
      {"cancelled", 3, true, false, 0},
      {"the timer goes", 3, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto timer = std::make_unique<UiTimer>();
    std::vector<int> runs;  // touched on this thread only: it runs the loop
    int gone = 0;
    std::thread worker([&] {
      for (int i = 0; i < c.starts; ++i) {
        timer->start(30ms, [i, &runs, token = std::make_shared<Token>(&gone)] {
          runs.push_back(i);
        });
      }
    });
    worker.join();
    EXPECT_TRUE(timer->pending());
    EXPECT_EQ(gone, c.starts - 1);  // the replaced calls went at once
    EXPECT_TRUE(runs.empty());      // nothing runs before the loop does
    if (c.cancel) timer->cancel();
    if (c.destroy) timer.reset();
    run_loop_for(100ms);
    EXPECT_EQ(static_cast<int>(runs.size()), c.want_runs);
    if (c.want_runs == 1) EXPECT_EQ(runs.front(), c.starts - 1);
    EXPECT_EQ(gone, c.starts);
    if (timer) EXPECT_FALSE(timer->pending());
    EXPECT_FALSE(g_main_context_pending(nullptr));
  }
}

// A call may end its own timer's owner: it runs with the timer already
// free of it.
TEST(UiTimer, ACallMayDestroyItsOwnTimer) {
  auto timer = std::make_shared<UiTimer>();
  bool ran = false;
  timer->start(1ms, [&ran, &timer] {
    ran = true;
    timer.reset();
  });
  run_loop_for(50ms);
  EXPECT_TRUE(ran);
  EXPECT_EQ(timer, nullptr);
}

}  // namespace
}  // namespace orlisk
