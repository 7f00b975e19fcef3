/*
 * Exercises the history part of the store by writing through Db and then looking twice: at the
 * store's own listing, and at the raw rows of the same file, which tells a hidden row from one
 * that is gone. The fixture's fake wall clock stands still, so timestamps differ only by what the
 * store's clock adds. Some tests change a row by raw SQL between two store calls to see how the
 * next call treats it. The last test shares one store between writing threads and a listing
 * thread.
 */
#include "app/db/db.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <set>
#include <thread>

namespace orlisk {
namespace {

using test::RawDb;

// "t" + std::to_string(i) trips a false -Wrestrict warning of GCC 12.
std::string numbered(std::string prefix, int i) {
  // The prefix is a copy, so it can grow in place: numbered("t", 7) gives "t7".
  prefix.append(std::to_string(i));
  return prefix;
}

class HistoryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the store opens and not moved again, so the order of rows cannot come from the
    // wall.
    wall_.set(1'750'000'000'000);
    db_ = file_.open(wall_.clock());
    // A fatal failure here keeps the test body from running, so the tests use db_ without checking
    // it.
    ASSERT_TRUE(db_);
  }
  // Live texts, newest first. A failed listing is recorded with EXPECT, since ASSERT cannot be
  // used in a function that returns a value, and yields an empty list.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    auto listed = db_->list_history(200);
    EXPECT_TRUE(listed) << listed.error().chain();
    if (listed) for (const HistoryEntry& e : *listed) out.push_back(e.text);
    return out;
  }
  // Every row including those marked deleted, oldest first, with columns joined by "|", as in
  // "три|0". It opens the file anew on each call, so it sees what has been committed rather than
  // what db_ reports.
  std::vector<std::string> stored() { return RawDb(file_.path()).rows("SELECT text, deleted FROM history ORDER BY rowid"); }

  // Members are destroyed in reverse order, so db_ lets go of the store before wall_ and file_ go
  // away.
  test::StoreFile file_;
  test::FakeWall wall_;
  std::shared_ptr<Db> db_;
};

TEST_F(HistoryStore, InsertsWhatIsEnabledAndNotBlank) {
  struct Case {
    const char* name;
    std::string text;
    bool enabled;
    bool stored;
    // Counts code points, not bytes: " ёж " is 4, though it takes 6 bytes in UTF-8. It is not
    // compared for the cases that store nothing.
    std::int64_t char_count;
  };
  // Blank goes beyond ASCII: the no-break space and the ideographic space count as blank too.
  // Surrounding spaces do not make a text blank and are not trimmed.
  const Case cases[] = {
      {"history off", "текст", false, false, 0},
      {"empty", "", true, false, 0},
      {"spaces, tabs and line breaks", " \t\r\n \u00a0\u3000", true, false, 0},
      {"surrounding spaces are kept", " ёж ", true, true, 4},
      {"emoji of several code points", "👍🏽", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so a skipped insertion is shown by an unchanged count, not by an
    // empty table.
    const auto before = stored().size();
    // Skipping a disabled or blank text is a success, not an error.
    ASSERT_TRUE(db_->insert_history(c.text, "cloud", std::nullopt, c.enabled));
    if (!c.stored) {
      EXPECT_EQ(stored().size(), before);
      continue;
    }
    // A limit of 1 returns the newest row, which is the one just inserted.
    auto listed = db_->list_history(1);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().text, c.text);
    EXPECT_EQ(listed->front().char_count, c.char_count);
    EXPECT_EQ(listed->front().source, "cloud");
    EXPECT_EQ(listed->front().app_name, std::nullopt);
    EXPECT_EQ(listed->front().id.size(), 36u);
  }
  // The two stored cases. An absent application name has to be SQL NULL; an empty string would not
  // be counted here.
  EXPECT_EQ(RawDb(file_.path()).rows("SELECT COUNT(*) FROM history WHERE app_name IS NULL"),
            std::vector<std::string>{"2"});
}

TEST_F(HistoryStore, KeepsTheNewest200) {
  // One more than the cap: inserting t200 pushes out t0, so the listing runs from t200 down to t1.
  for (int i = 0; i < 201; ++i) {
    ASSERT_TRUE(db_->insert_history(numbered("t", i), "local",
                                    std::string("code.exe"), true));
  }
  std::vector<std::string> listed = texts();
  ASSERT_EQ(listed.size(), 200u);
  EXPECT_EQ(listed.front(), "t200");
  EXPECT_EQ(listed.back(), "t1");
  EXPECT_EQ(stored().size(), 200u);

  // A negative limit lists everything, so the 200 found here is the size of the table and not the
  // effect of a limit.
  auto all = db_->list_history(-1);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 200u);
  EXPECT_EQ(all->front().app_name, "code.exe");
  // All inserted within one wall millisecond: the clock still orders them.
  EXPECT_EQ(all->front().created_at - all->back().created_at, 199);
  // The newest row carries the clock's last reading. With the difference of 199 over 200 rows,
  // this shows that an insertion takes exactly one reading.
  EXPECT_EQ(all->front().created_at, db_->clock().test_last_ms());
  // Zero is a real limit, unlike a negative one, and gives an empty list.
  EXPECT_EQ(db_->list_history(0)->size(), 0u);
}

// Clearing deletes the rows themselves, not only their listing.
TEST_F(HistoryStore, ClearingRemovesEveryRow) {
  ASSERT_TRUE(db_->insert_history("один", "local", std::nullopt, true));
  ASSERT_TRUE(db_->insert_history("два", "local", std::nullopt, true));
  ASSERT_TRUE(db_->clear_history());
  EXPECT_TRUE(texts().empty());
  EXPECT_TRUE(stored().empty());

  // A cleared store takes new entries as usual, and nothing from before comes back with them.
  ASSERT_TRUE(db_->insert_history("три", "local", std::nullopt, true));
  EXPECT_EQ(texts(), std::vector<std::string>{"три"});
  EXPECT_EQ(stored(), std::vector<std::string>{"три|0"});
}

// Rows that an older build's clearing only marked deleted go at the next
// insertion's prune.
TEST_F(HistoryStore, MarkedRowsGoAtTheNextInsert) {
  ASSERT_TRUE(db_->insert_history("один", "local", std::nullopt, true));
  // Marks the row behind the store's back. The listing hides it, but it still takes up a row until
  // something is inserted.
  RawDb(file_.path()).exec("UPDATE history SET deleted = 1");
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(stored(), std::vector<std::string>{"один|1"});

  // The prune removes marked rows however few there are: two rows are far below the cap of 200.
  ASSERT_TRUE(db_->insert_history("два", "local", std::nullopt, true));
  EXPECT_EQ(texts(), std::vector<std::string>{"два"});
  EXPECT_EQ(stored(), std::vector<std::string>{"два|0"});
}

// Each case opens its own file, because a row damaged by one case would make the listing fail in
// the next.
TEST(HistoryStoreRows, UnreadableRowFailsTheWholeListing) {
  struct Case {
    const char* name;
    const char* plant;
    const char* chain;
  };
  // Column numbers count from 0 in the order of the listing: text is 1, char_count 2, source 3,
  // created_at 5. The values are ones that SQLite's column affinity leaves alone: 'many' is no
  // number, 1.5 has no exact integer form, blobs are not converted, and CAST relabels bytes as
  // text without checking them.
  const Case cases[] = {
      {"text in an integer column", "UPDATE history SET char_count = 'many' WHERE text = 'плохая'",
       "failed to list history: column 2 (char_count) holds TEXT, expected INTEGER"},
      {"blob in a text column", "UPDATE history SET source = x'41' WHERE text = 'плохая'",
       "failed to list history: column 3 (source) holds BLOB, expected TEXT"},
      {"real in an integer column", "UPDATE history SET created_at = 1.5 WHERE text = 'плохая'",
       "failed to list history: column 5 (created_at) holds REAL, expected INTEGER"},
      {"invalid UTF-8", "UPDATE history SET text = CAST(x'ff41' AS TEXT) WHERE text = 'плохая'",
       "failed to list history: column 1 (text) holds TEXT, expected valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StoreFile fresh;
    std::shared_ptr<Db> db = fresh.open();
    // A readable row stands beside the damaged one, so a listing that merely skipped the bad row
    // would return something and fail the test.
    ASSERT_TRUE(db->insert_history("хорошая", "local", std::nullopt, true));
    ASSERT_TRUE(db->insert_history("плохая", "local", std::nullopt, true));
    RawDb(fresh.path()).exec(c.plant);
    auto listed = db->list_history(200);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().chain(), c.chain);
    // The context added last stands alone in outermost(), while chain() appends the cause. The
    // kind still tells the cause's code after the context was added.
    EXPECT_EQ(listed.error().outermost(), "failed to list history");
    EXPECT_EQ(listed.error().kind, SQLITE_MISMATCH);
  }
}

TEST_F(HistoryStore, InvalidUtf8IsRefusedBeforeItIsStored) {
  // The byte 0xff cannot occur in UTF-8. The error names the statement's parameter, and no row is
  // left behind.
  Status s = db_->insert_history("ab\xff", "local", std::nullopt, true);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().chain(), "parameter ?2 is not valid UTF-8");
  EXPECT_TRUE(stored().empty());
}

// Dictation workers insert from their own threads while the history window
// lists: every statement is serialised by the store, timestamps stay unique
// and the cap holds.
TEST(HistoryStoreThreads, ConcurrentInsertsAndListingsKeepTheCap) {
  test::StoreFile file;
  std::shared_ptr<Db> db = file.open();
  ASSERT_TRUE(db);
  // 240 insertions in all, 40 above the cap, so rows are pruned while other threads are still
  // inserting and listing.
  constexpr int kWriters = 4, kEach = 60;
  // Threads only count failures, and the main thread checks the count once they are joined; a
  // fatal assertion inside a thread would leave just that thread's lambda.
  std::atomic<int> failures{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while threads run. The captured
    // references stay valid since all threads are joined before the function ends.
    threads.emplace_back([&, w] {
      const std::string prefix = numbered("w", w) + "-";
      for (int i = 0; i < kEach; ++i) {
        if (!db->insert_history(numbered(prefix, i), "local", std::nullopt,
                                true)) {
          ++failures;
        }
      }
    });
  }
  std::thread reader([&] {
    while (writing) {
      auto listed = db->list_history(200);
      if (!listed || listed->size() > 200) ++failures;
    }
  });
  // The order matters: the writers finish first, so listings overlap all of their work, then the
  // flag ends the reader's loop. Joining the reader before clearing the flag would wait forever.
  for (std::thread& t : threads) t.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failures, 0);

  auto listed = db->list_history(-1);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 200u);
  // 200 distinct texts mean that no row is listed twice. The strict comparison below rules out
  // equal timestamps as well as a wrong order.
  std::set<std::string> texts;
  for (std::size_t i = 0; i < listed->size(); ++i) {
    texts.insert((*listed)[i].text);
    if (i) {
      EXPECT_LT((*listed)[i].created_at, (*listed)[i - 1].created_at);
    }
  }
  EXPECT_EQ(texts.size(), 200u);
}

}  // namespace
}  // namespace orlisk
