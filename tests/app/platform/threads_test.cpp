/*
 * Lets exceptions escape from a named thread and from a guarded call, and checks what the failure
 * hook receives. Each thread is joined before the next starts, which fixes the order of the
 * collected failures.
 */
#include "app/platform/threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace orlisk {
namespace {

TEST(Threads, EscapingExceptionsReachTheHook) {
  std::mutex mu;
  std::vector<Failure> seen;
  FailureHook previous = set_failure_hook([&](const Failure& f) {
    std::lock_guard lock(mu);
    seen.push_back(f);
  });
  auto t = spawn_joinable("stream-seg-12345", [] {
    char kernel_name[32] = {};
    pthread_getname_np(pthread_self(), kernel_name, sizeof kernel_name);
    EXPECT_STREQ(kernel_name, "stream-seg-1234");  // cut to 15 bytes
    EXPECT_EQ(current_thread_name(), "stream-seg-12345");
    throw std::runtime_error("boom");
  });
  ASSERT_TRUE(t);
  t->join();
  // An int carries no message and this thread was given no name, hence the two placeholders
  // expected below.
  std::thread plain([] { EXPECT_FALSE(run_guarded([] { throw 42; })); });
  plain.join();
  EXPECT_TRUE(run_guarded([] {}));
  set_failure_hook(std::move(previous));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].thread, "stream-seg-12345");
  EXPECT_EQ(seen[0].message, "boom");
  EXPECT_EQ(seen[0].location, "<unknown>");
  EXPECT_EQ(seen[1].thread, "<unnamed>");
  EXPECT_EQ(seen[1].message, "<non-string panic>");
}

}  // namespace
}  // namespace orlisk
