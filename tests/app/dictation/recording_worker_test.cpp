// The recording worker: one thread for the recordings that come one after
// the other, a thread of their own for those that overlap, and no job lost
// when the owner goes first.
#include "app/dictation/recording_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// Recordings share one thread: a thread per dictation would leave per-thread
// state of the libraries behind each time (the program would grow with
// every dictation).
TEST(RecordingWorker, RecordingsOneAfterTheOtherShareOneThread) {
  RecordingWorker worker;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 5; ++i) {
    std::promise<std::thread::id> ran;
    ASSERT_TRUE(worker.run([&ran] { ran.set_value(std::this_thread::get_id()); }));
    auto done = ran.get_future();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    threads.insert(done.get());
    // The worker counts as idle once the job's captures are gone.
    for (int wait = 0; wait < 1000 && !worker.test_idle(); ++wait) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(worker.test_idle());
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// The pipeline turns a second recording away as busy at once; it must not
// wait behind the first for that.
TEST(RecordingWorker, ARecordingHandedOverWhileOneRunsRunsAtOnceOnAThreadOfItsOwn) {
  RecordingWorker worker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> first_started, second_ran;
  ASSERT_TRUE(worker.run([&, released] {
    first_started.set_value(std::this_thread::get_id());
    released.wait();
  }));
  auto first = first_started.get_future();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(worker.run([&] { second_ran.set_value(std::this_thread::get_id()); }));
  auto second = second_ran.get_future();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready) << "the second job waited";
  EXPECT_NE(second.get(), first.get());
  release.set_value();
}

TEST(RecordingWorker, AJobHandedOverBeforeTheOwnerWentStillRuns) {
  auto ran = std::make_shared<std::promise<void>>();
  auto done = ran->get_future();
  {
    RecordingWorker worker;
    ASSERT_TRUE(worker.run([ran] {
      std::this_thread::sleep_for(50ms);
      ran->set_value();
    }));
  }
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace orlisk
