#include "app/db/store_clock.h"

#include "core/uuid.h"

#include <chrono>
#include <utility>

namespace orlisk {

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
    const std::int64_t candidate = wall > last ? wall : last + 1;
    if (last_.compare_exchange_weak(last, candidate)) return candidate;
  }
}

void StoreClock::observe(std::int64_t ms) {
  std::int64_t last = last_.load();
  while (last < ms && !last_.compare_exchange_weak(last, ms)) {
  }
}

std::int64_t StoreClock::last_ms() const { return last_.load(); }

const std::shared_ptr<StoreClock>& process_store_clock() {
  // Leaked on purpose: workers may stamp rows while the process exits.
  static const auto* clock = new std::shared_ptr<StoreClock>(std::make_shared<StoreClock>());
  return *clock;
}

std::int64_t store_now_ms() { return process_store_clock()->now_ms(); }

std::string new_record_id() { return new_uuid_v7(); }

}  // namespace orlisk
