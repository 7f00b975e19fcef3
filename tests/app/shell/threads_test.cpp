/*
 * Exercises threads whose body throws: the exception must reach both the failure hook and, as an
 * error status, the code that joins the thread. A recorder takes the hook's place during a test
 * and keeps the failures for comparison with what was thrown. The last test covers the UI thread,
 * where a failure ends the process instead.
 */
#include "app/shell/threads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/platform/failure.h"

namespace orlisk::shell {
namespace {

// Collects what reaches the failure hook while it is alive.
class HookRecorder {
 public:
  HookRecorder() {
    previous_ = set_failure_hook([this](const Failure& f) {
      std::lock_guard lock(mu_);
      seen_.push_back(f);
    });
  }
  // The hook's lambda holds `this`, so it has to be replaced before the members go.
  ~HookRecorder() { set_failure_hook(previous_); }
  std::vector<Failure> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  FailureHook previous_;
  std::mutex mu_;
  std::vector<Failure> seen_;
};

TEST(Threads, AnEscapingExceptionReachesTheHookAndTheJoiner) {
  HookRecorder hook;
  struct Case {
    std::string name;
    std::function<void()> body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"worker-1", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"worker-2", [] { throw 42; }, "<non-string panic>"},
      {"a-rather-long-thread-name", [] { throw std::string("text"); }, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Thread> t = spawn_thread(c.name, c.body);
    ASSERT_TRUE(t.has_value());
    Status joined = t->join();
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().message, c.message);
  }
  // Each thread is joined before the next one starts, so the failures stand in the order of the
  // cases.
  std::vector<Failure> seen = hook.seen();
  ASSERT_EQ(seen.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].thread, cases[i].name);
    EXPECT_EQ(seen[i].message, cases[i].message);
    EXPECT_NE(seen[i].location.find("threads_test.cpp:"), std::string::npos);
  }
}

TEST(Threads, StackSizeAndCleanBodies) {
  HookRecorder hook;
  // Deep enough to need more than a small default stack.
  Result<Thread> t = spawn_thread("deep", [] {
    // The 6 MiB array fits the 8 MiB stack; volatile keeps the writes to both of its ends.
    volatile char big[6 << 20];
    big[0] = 1;
    big[sizeof big - 1] = big[0];
  }, {.stack_size = 8 << 20});
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->join().has_value());
  EXPECT_FALSE(t->joinable());
  // A second join reports an error through its status.
  EXPECT_FALSE(t->join().has_value());
  EXPECT_TRUE(hook.seen().empty());
}

TEST(Threads, GuardedCodeOnAnUnnamedThread) {
  HookRecorder hook;
  bool ok = true;
  // Without the guard the exception would leave the std::thread body and call std::terminate.
  std::thread([&] { ok = run_guarded([] { throw std::logic_error("bad state"); }); }).join();
  EXPECT_FALSE(ok);
  std::vector<Failure> seen = hook.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, "<unnamed>");
  EXPECT_EQ(seen[0].message, "bad state");
}

TEST(Threads, AFailureOnTheUiThreadEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_current_thread_name("main");
        try {
          throw std::runtime_error("set-up failed");
        } catch (...) {
          fail_on_ui_thread(current_failure());
        }
      },
      testing::ExitedWithCode(101), "thread 'main' failed at .*:\nset-up failed");
}

}  // namespace
}  // namespace orlisk::shell
