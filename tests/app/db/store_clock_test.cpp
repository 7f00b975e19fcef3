/*
 * Checks the clock that gives stored rows their timestamps: it follows the wall while that is
 * ahead and otherwise adds one to its last reading. Stored timestamps are fed in through
 * observe(), so that later readings come after them, unless they lie too far ahead of the wall. A
 * fake wall makes each reading predictable. The last test takes the same rule through a real store
 * that is closed and opened again.
 */
#include "app/db/store_clock.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <thread>

namespace orlisk {
namespace {

TEST(StoreClock, ReadingsNeverRepeatOrGoBack) {
  test::FakeWall wall;
  std::shared_ptr<StoreClock> clock = wall.clock();
  struct Step {
    const char* what;
    std::int64_t wall;
    std::int64_t reading;
  };
  // The steps run in order on one clock, so each reading depends on those before it: with the wall
  // an hour back, the clock goes from 1'000'002 to 1'000'003.
  const Step steps[] = {
      {"first reading follows the wall", 1'000'000, 1'000'000},
      {"same millisecond", 1'000'000, 1'000'001},
      {"same millisecond again", 1'000'000, 1'000'002},
      {"wall set back an hour", 1'000'000 - 3'600'000, 1'000'003},
      {"wall moves on past the readings", 2'000'000, 2'000'000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    wall.set(s.wall);
    EXPECT_EQ(clock->now_ms(), s.reading);
  }
  // 3'000'000 ms ahead of the wall, well within the one day that is accepted, so the next reading
  // comes right after it.
  clock->observe(5'000'000);
  EXPECT_EQ(clock->now_ms(), 5'000'001);
  clock->observe(10);  // never lowers
  EXPECT_EQ(clock->now_ms(), 5'000'002);
}

TEST(StoreClock, StoredTimestampsAtTheLimitOrFarAheadOfTheWall) {
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kWall = 1'800'000'000'000;
  struct Case {
    const char* what;
    std::int64_t wall;
    std::int64_t stored;
    std::int64_t first, second;  // the next two readings
  };
  // The limit includes the day itself: a timestamp exactly kDay ahead is followed, one millisecond
  // more is ignored and the wall is used. At the largest value the clock stays put instead of
  // overflowing, and there alone readings repeat.
  const Case cases[] = {
      {"a day ahead is followed", kWall, kWall + kDay, kWall + kDay + 1, kWall + kDay + 2},
      {"more than a day ahead is not", kWall, kWall + kDay + 1, kWall, kWall + 1},
      {"years ahead is not", kWall, kWall + 400 * kDay, kWall, kWall + 1},
      {"the largest value is not", kWall, kMax, kWall, kWall + 1},
      {"a wall at the limit saturates", kMax, kMax, kMax, kMax},
      {"a wall just below the limit saturates", kMax - 1, kMax - 1, kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new clock for each case, because an observed value cannot be lowered again.
    test::FakeWall wall;
    wall.set(c.wall);
    std::shared_ptr<StoreClock> clock = wall.clock();
    clock->observe(c.stored);
    EXPECT_EQ(clock->now_ms(), c.first);
    EXPECT_EQ(clock->now_ms(), c.second);
  }
}

TEST(StoreClock, ReadingsFromManyThreadsAreUnique) {
  test::FakeWall wall;
  // The wall stands still, so the readings can differ only through the clock's own counting.
  wall.set(42);
  std::shared_ptr<StoreClock> clock = wall.clock();
  constexpr int kThreads = 4, kEach = 5000;
  // Sized before the threads start, and each thread appends only to its own inner vector, so no
  // lock is needed around the results.
  std::vector<std::vector<std::int64_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) seen[t].push_back(clock->now_ms());
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::int64_t> all;
  for (const auto& v : seen) {
    // Sorted readings could still repeat; the size of the combined set below rules that out across
    // all threads.
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    all.insert(v.begin(), v.end());
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
  // 20'000 readings starting at 42 end at 20'041, so no value was skipped.
  EXPECT_EQ(*all.rbegin(), 42 + kThreads * kEach - 1);
}

// After a restart with the wall clock set back, the store's clock starts
// after the newest stored timestamp, so the new entry sorts newest and the
// prune keeps it.
TEST(StoreClockRegression, WallClockSetBackAcrossRestartKeepsNewEntry) {
  test::StoreFile file;
  test::FakeWall before;
  before.set(1'800'000'000'000);
  {
    // Lives in its own block, so the first store is released before the file is opened again.
    std::shared_ptr<Db> db = file.open(before.clock());
    ASSERT_TRUE(db);
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(db->insert_history(std::string("запись ") + std::to_string(i), "local", std::nullopt, true));
    }
  }
  test::FakeWall after;
  after.set(1'800'000'000'000 - 3'600'000);
  std::shared_ptr<StoreClock> clock = after.clock();
  std::shared_ptr<Db> db = file.open(clock);
  ASSERT_TRUE(db);
  // 200 insertions under a standing wall reach at least 199 ms past the start. The check comes
  // before the next insertion, so it is the opening itself that brought the clock up to the stored
  // timestamps.
  EXPECT_GE(clock->test_last_ms(), 1'800'000'000'000 + 199);
  ASSERT_TRUE(db->insert_history("после перезапуска", "local", std::nullopt, true));

  Result<std::vector<HistoryEntry>> listed = db->list_history(200);
  ASSERT_TRUE(listed) << listed.error().chain();
  ASSERT_EQ(listed->size(), 200u);
  EXPECT_EQ(listed->front().text, "после перезапуска");
  EXPECT_GT(listed->front().created_at, (*listed)[1].created_at);
  // Of 201 entries the oldest, "запись 0", is pruned. Had the clock followed the wall, the new
  // entry would be about an hour older than the rest and would be the one to go.
  EXPECT_EQ(listed->back().text, "запись 1");
}

}  // namespace
}  // namespace orlisk
