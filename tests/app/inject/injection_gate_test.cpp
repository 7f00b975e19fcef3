#include "app/inject/injection_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orlisk {
namespace {

using namespace std::chrono_literals;

struct Reopen {
  ~Reopen() { test_reopen_injection_gate(); }
};

TEST(InjectionGate, ClosingWaitsForTheRunInProgress) {
  Reopen reopen;
  auto scope = InjectionScope::enter();
  ASSERT_TRUE(scope);
  EXPECT_TRUE(scope->may_press());
  std::thread run([s = std::move(*scope)]() mutable {
    // The run sees the gate close, lets go of its keys, then leaves.
    while (s.may_press()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(close_injection_gate(10s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  run.join();
  EXPECT_FALSE(InjectionScope::enter());  // closed for good
}

TEST(InjectionGate, ClosingIsBoundedWhenARunHangs) {
  Reopen reopen;
  auto hung = InjectionScope::enter();
  ASSERT_TRUE(hung);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(close_injection_gate(100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(hung->may_press());
}

// A run pausing between its key presses is woken by the quit instead of
// keeping it waiting to the end of the pause.
TEST(InjectionGate, ClosingEndsAPauseBetweenKeys) {
  Reopen reopen;
  auto scope = InjectionScope::enter();
  ASSERT_TRUE(scope);
  EXPECT_TRUE(scope->pause(1ms));  // open: the run goes on
  bool went_on = true;
  std::thread run([s = std::move(*scope), &went_on]() mutable { went_on = s.pause(10min); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(close_injection_gate(60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  run.join();
  EXPECT_FALSE(went_on);
}

TEST(InjectionGate, NothingInProgressClosesAtOnce) {
  Reopen reopen;
  { auto done = InjectionScope::enter(); }
  EXPECT_TRUE(close_injection_gate(0ms));
}

}  // namespace
}  // namespace orlisk
