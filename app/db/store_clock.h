// The store clock and record identifiers.
//
// Every write of the store is stamped with Unix milliseconds from a
// StoreClock. A reading is the larger of the wall clock and the previous
// reading plus one, so readings never repeat or go back, from any thread.
// The store raises its clock to the largest timestamp already in a database
// when it opens one (see Db), so a wall clock that was set back between two
// runs still stamps new rows after the old ones. A stored timestamp more than
// a day ahead of the wall clock is not followed (it was written by a clock
// set wrong), and readings saturate at the largest 64-bit value.
//
// The process-wide clock is one of the documented process-wide cells: it
// lives for the whole process and is never deleted. Tests build their own
// StoreClock with a fake wall clock and hand it to Db through DbOptions.
//
//   StoreClock clock([] { return std::int64_t{1000}; });
//   clock.now_ms();  // 1000
//   clock.now_ms();  // 1001
//
// Thread rule: every member may be called from any thread (lock-free).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orlisk {

class StoreClock {
 public:
  // Returns the current wall-clock time in Unix milliseconds. Must be safe
  // to call from any thread.
  using WallClock = std::function<std::int64_t()>;

  // A clock on the system's UTC wall clock.
  StoreClock();
  // A clock on the given wall-clock source.
  explicit StoreClock(WallClock wall);
  StoreClock(const StoreClock&) = delete;
  StoreClock& operator=(const StoreClock&) = delete;

  // One reading, strictly greater than every earlier reading (equal only at
  // the largest 64-bit value). Cannot fail.
  std::int64_t now_ms();
  // Makes every later reading greater than ms, unless ms is more than a day
  // ahead of the wall clock. Cannot fail.
  void observe(std::int64_t ms);
  // The last reading (or observed value); 0 before the first.
  std::int64_t test_last_ms() const;

 private:
  // Constant after construction.
  const WallClock wall_;
  // The last reading; only ever grows.
  std::atomic<std::int64_t> last_{0};
};

// The system's UTC wall clock in whole Unix milliseconds.
std::int64_t system_wall_ms();

// The process-wide store clock; never null, never deleted.
const std::shared_ptr<StoreClock>& process_store_clock();

// A new record identifier: UUID version 7, lower-case hyphenated text.
std::string new_record_id();

}  // namespace orlisk
