// How long AppState's lock is out of reach while some work runs: the work
// runs on a thread of its own while the caller takes the lock again and
// again, as the tray's items do on the UI thread.
//
//   test::LockProbe p = test::probe_lock_during(*state, [&] { get_model_status(*state, files); });
//   EXPECT_LT(p.longest_wait, 50ms);
//
// Also a large model file that costs no disk space (a sparse file of zeros,
// hashed as slowly as a real one).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/state/app_state.h"

namespace orlisk::test {

struct LockProbe {
  std::chrono::milliseconds work{0};          // how long the work took
  std::chrono::milliseconds longest_wait{0};  // the longest wait for the lock meanwhile
};

LockProbe probe_lock_during(const AppState& state, const std::function<void()>& work);

// Creates (or replaces) a file of `bytes` zero bytes without writing them.
void make_sparse_file(const std::filesystem::path& path, std::uintmax_t bytes);

}  // namespace orlisk::test
