#include "app/db/store_clock.h"

#include "core/uuid.h"

#include <chrono>
#include <limits>
#include <utility>

namespace orlisk {
namespace {

constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max();
// How far ahead of the wall clock an observed timestamp may be and still
// count: a wall clock set back a little between runs, not a clock that was
// once set years ahead.
constexpr std::int64_t kMaxAheadMs = 24LL * 60 * 60 * 1000;

}  // namespace

std::int64_t system_wall_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

StoreClock::StoreClock() : wall_(system_wall_ms) {}

StoreClock::StoreClock(WallClock wall) : wall_(std::move(wall)) {}

std::int64_t StoreClock::now_ms() {
  // One wall reading per call; a lost race only retries the comparison.
  const std::int64_t wall = wall_();
  std::int64_t last = last_.load();
  for (;;) {
    // Saturates rather than overflow on a reading already at the maximum.
    const std::int64_t next = last == kMaxMs ? kMaxMs : last + 1;
    const std::int64_t candidate = wall > last ? wall : next;
    if (last_.compare_exchange_weak(last, candidate)) return candidate;
  }
}

void StoreClock::observe(std::int64_t ms) {
  // A timestamp far ahead of the wall clock was written while the clock was
  // set wrong; following it would stamp every new row in the future.
  const std::int64_t wall = wall_();
  if (wall <= kMaxMs - kMaxAheadMs && ms > wall + kMaxAheadMs) return;
  std::int64_t last = last_.load();
  while (last < ms && !last_.compare_exchange_weak(last, ms)) {
  }
}

std::int64_t StoreClock::test_last_ms() const { return last_.load(); }

const std::shared_ptr<StoreClock>& process_store_clock() {
  // Leaked on purpose: workers may stamp rows while the process exits.
  static const auto* clock = new std::shared_ptr<StoreClock>(std::make_shared<StoreClock>());
  return *clock;
}

std::string new_record_id() { return new_uuid_v7(); }

}  // namespace orlisk
