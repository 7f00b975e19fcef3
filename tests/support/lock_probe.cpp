/*
 * Times state.settings() again and again on the calling thread while a worker thread runs the
 * given work, keeping the slowest call. A second helper gives a file its size without writing its
 * contents.
 */
#include "support/lock_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace orlisk::test {

LockProbe probe_lock_during(const AppState& state, const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> done{false};
  LockProbe probe;
  const auto start = Clock::now();
  std::thread worker([&] {
    work();
    probe.work = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Set after probe.work, so the loop below ends only once the duration is stored.
    done = true;
  });
  Clock::duration longest{};
  while (!done) {
    const auto before = Clock::now();
    (void)state.settings();
    longest = std::max(longest, Clock::now() - before);
    // The pause between samples keeps the probe from crowding the lock it measures.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  // Rounds down to whole milliseconds: 49.9 ms is reported as 49.
  probe.longest_wait = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
  return probe;
}

void make_sparse_file(const std::filesystem::path& path, std::uintmax_t bytes) {
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream(path, std::ios::binary | std::ios::trunc); }
  std::filesystem::resize_file(path, bytes);
  ASSERT_EQ(std::filesystem::file_size(path), bytes);
}

}  // namespace orlisk::test
