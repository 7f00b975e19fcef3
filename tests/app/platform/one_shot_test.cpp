/*
 * Settles a cell once, by a value or by a close, and checks what its waiter gets. The first test
 * tries the orders of set and close on one thread. The others cover time limits and a sender that
 * shares ownership of the cell, so that either side may go first.
 */
#include "app/platform/one_shot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace orlisk {
namespace {

using namespace std::chrono_literals;

TEST(OneShot, TheFirstAnswerOrCloseSettlesTheCell) {
  struct Case {
    const char* name;
    void (*act)(OneShot<std::string>&);
    std::optional<std::string> waited;
  };
  const Case cases[] = {
      {"answered", [](OneShot<std::string>& c) { EXPECT_TRUE(c.set("a")); }, "a"},
      {"closed", [](OneShot<std::string>& c) { c.close(); }, std::nullopt},
      {"second answer ignored",
       [](OneShot<std::string>& c) {
         EXPECT_TRUE(c.set("a"));
         EXPECT_FALSE(c.set("b"));
       },
       "a"},
      {"close after the answer ignored",
       [](OneShot<std::string>& c) {
         c.set("a");
         c.close();
       },
       "a"},
      {"answer after close ignored",
       [](OneShot<std::string>& c) {
         c.close();
         EXPECT_FALSE(c.set("a"));
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneShot<std::string> cell;
    EXPECT_FALSE(cell.settled());
    c.act(cell);
    EXPECT_TRUE(cell.settled());
    EXPECT_EQ(cell.wait(), c.waited);
    EXPECT_EQ(cell.wait_for(0ms), std::nullopt) << "the answer is taken once";
  }
}

TEST(OneShot, BoundedWaitEndsUnsettledWhenNoAnswerComes) {
  OneShot<int> cell;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cell.wait_for(30ms), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_FALSE(cell.settled());
  cell.set(7);
  // The deadline has passed by the time the cell looks at it, so 7 must come from the value
  // already set. The earlier timeout left the cell open to that answer.
  EXPECT_EQ(cell.wait_until(std::chrono::steady_clock::now()), 7);
}

TEST(OneShot, AnswerFromAnotherThreadWakesTheWaiter) {
  auto cell = std::make_shared<OneShot<int>>();
  std::thread t([sender = OneShotSender<int>(cell)]() mutable {
    std::this_thread::sleep_for(20ms);
    sender.send(42);
  });
  // The limit is far above the sender's 20 ms sleep, so a slow machine does not fail the test.
  EXPECT_EQ(cell->wait_for(10s), 42);
  t.join();
}

// A task dropped unrun (a loop that ended, a thread that failed) must not
// leave its waiter waiting for ever.
TEST(OneShot, SenderDestroyedUnsentClosesTheCell) {
  auto cell = std::make_shared<OneShot<int>>();
  // The lambda owns the sender and never sends. Its destruction as the thread ends is what
  // releases the unbounded wait below.
  std::thread t([sender = OneShotSender<int>(cell)] { std::this_thread::sleep_for(20ms); });
  EXPECT_EQ(cell->wait(), std::nullopt);
  EXPECT_TRUE(cell->settled());
  t.join();
}

TEST(OneShot, AnswerAfterTheWaiterGaveUpLandsInTheSharedCell) {
  // A weak pointer watches the cell without keeping it alive.
  std::weak_ptr<OneShot<std::string>> left;
  {
    auto cell = std::make_shared<OneShot<std::string>>();
    left = cell;
    OneShotSender<std::string> sender(cell);
    EXPECT_EQ(cell->wait_for(1ms), std::nullopt);
    cell.reset();  // the waiter is gone
    sender.send("late");
    // The sender's reference alone holds the cell now; it goes when the sender leaves the scope.
    EXPECT_FALSE(left.expired());
  }
  EXPECT_TRUE(left.expired());
}

}  // namespace
}  // namespace orlisk
