/*
 * Tests how dictionary entries are listed, written, deleted, revived and imported together. The
 * fixture gives each test its own store file, a wall clock that stands still and an empty
 * replacements table. A raw connection to the same file plants bad values and triggers. Deleting
 * hides a row but keeps it, and the tests that write to a deleted id again depend on this.
 */
#include "app/db/db.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

namespace orlisk {
namespace {

using test::RawDb;

class DictionaryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    wall_.set(1'750'000'000'000);
    db_ = file_.open(wall_.clock());
    ASSERT_TRUE(db_);
    // Start from an empty dictionary: the demo entries are seeding's concern.
    RawDb(file_.path()).exec("DELETE FROM replacements");
  }
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    auto listed = db_->list_replacements();
    EXPECT_TRUE(listed) << listed.error().chain();
    if (listed) for (const Replacement& r : *listed) out.push_back(r.heard + ">" + r.replacement);
    return out;
  }

  // Members are destroyed in reverse order, so db_ gives up its reference to the store before
  // file_, whose directory holds the database, goes away.
  test::StoreFile file_;
  test::FakeWall wall_;
  std::shared_ptr<Db> db_;
};

TEST_F(DictionaryStore, ListsLiveEntriesInByteOrderOfHeard) {
  // Bytes put capitals before small letters and ASCII before Cyrillic; "Б" (D0 91 in UTF-8)
  // precedes "я" (D1 8F). Both "apple" entries stay, since heard need not be unique.
  for (const char* h : {"яблоко", "apple", "Apple", "Банан", "apple"}) {
    ASSERT_TRUE(db_->upsert_replacement(std::nullopt, h, std::string(h) + "!", false));
  }
  auto gone = db_->upsert_replacement(std::nullopt, "Zeta", "z", false);
  ASSERT_TRUE(gone);
  ASSERT_TRUE(db_->delete_replacement(gone->id));
  EXPECT_EQ(heard(), (std::vector<std::string>{"Apple>Apple!", "apple>apple!", "apple>apple!",
                                               "Банан>Банан!", "яблоко>яблоко!"}));
}

TEST_F(DictionaryStore, UpsertCreatesUpdatesAndRevives) {
  auto made = db_->upsert_replacement(std::nullopt, "гитхаб", "GitHub", true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->id.size(), 36u);
  EXPECT_TRUE(made->is_demo);
  EXPECT_EQ(made->updated_at, db_->clock().test_last_ms());

  ASSERT_TRUE(db_->delete_replacement(made->id));
  EXPECT_TRUE(heard().empty());
  auto revived = db_->upsert_replacement(made->id, "гитхаб", "Github", false);
  ASSERT_TRUE(revived);
  EXPECT_EQ(revived->id, made->id);
  // The wall clock has not moved since SetUp, so the store's clock has to hand out rising times by
  // itself.
  EXPECT_GT(revived->updated_at, made->updated_at);
  auto listed = db_->list_replacements();
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, std::vector<Replacement>{*revived});

  // An empty id is an id like any other.
  ASSERT_TRUE(db_->upsert_replacement(std::string(), "a", "1", false));
  ASSERT_TRUE(db_->upsert_replacement(std::string(), "b", "2", false));
  EXPECT_EQ(RawDb(file_.path()).rows("SELECT heard, schema_version FROM replacements "
                                     "WHERE id = ''"),
            std::vector<std::string>{"b|1"});
  // Deleting what no row has is fine.
  EXPECT_TRUE(db_->delete_replacement("no such id"));
}

TEST_F(DictionaryStore, ImportIsAllOrNothing) {
  // The import's first item revives this deleted row, so a rollback has a changed row to restore
  // as well as new ones to remove.
  auto kept = db_->upsert_replacement(std::string("kept-id"), "старое", "old", false);
  ASSERT_TRUE(kept && db_->delete_replacement("kept-id"));
  auto before = db_->list_replacements();
  ASSERT_TRUE(before);
  // A trigger stands in for any SQLite failure on one row.
  RawDb(file_.path()).exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON replacements WHEN NEW.heard = 'плохо' "
      "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
  // The third item trips the trigger after two were written. An id of blanks counts as absent here
  // and is replaced by a generated one.
  const std::vector<Replacement> items = {
      {"kept-id", "новое", "new", false, 0},
      {" \t", "пустой", "blank id", true, 0},
      {"x", "плохо", "fails", false, 0},
      {"y", "после", "never stored", false, 0},
  };
  Status imported = db_->import_replacements(items);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().chain(), "refused by test");
  EXPECT_EQ(imported.error().kind & 0xff, SQLITE_CONSTRAINT);
  // Nothing of the import stays: the deleted entry is still deleted.
  EXPECT_EQ(db_->list_replacements().value(), *before);

  RawDb(file_.path()).exec("DROP TRIGGER refuse");
  ASSERT_TRUE(db_->import_replacements(items));
  auto listed = db_->list_replacements();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), before->size() + 4u);
  // Ask only for entries known to be listed, because the result is dereferenced at once.
  auto find = [&](std::string_view heard) {
    return *std::find_if(listed->begin(), listed->end(),
                         [&](const Replacement& r) { return r.heard == heard; });
  };
  EXPECT_EQ(find("новое").id, "kept-id");
  // The items carry 0, so any other value is the store's own time.
  EXPECT_NE(find("новое").updated_at, 0);
  EXPECT_EQ(find("пустой").id.size(), 36u);
  EXPECT_TRUE(find("пустой").is_demo);
  EXPECT_TRUE(db_->import_replacements({}));
}

TEST_F(DictionaryStore, UnreadableRowFailsWithListMessage) {
  ASSERT_TRUE(db_->upsert_replacement(std::nullopt, "a", "b", false));
  RawDb(file_.path()).exec("UPDATE replacements SET is_demo = 'yes'");
  auto listed = db_->list_replacements();
  ASSERT_FALSE(listed);
  // Columns count from 0: id, heard, replacement, is_demo.
  EXPECT_EQ(listed.error().chain(),
            "failed to list replacements: column 3 (is_demo) holds TEXT, expected INTEGER");
  RawDb(file_.path()).exec("UPDATE replacements SET is_demo = 5");
  listed = db_->list_replacements();
  ASSERT_TRUE(listed);
  // The integer is read as a truth value, so 5 is accepted and not just 0 or 1.
  EXPECT_TRUE(listed->front().is_demo);
}

}  // namespace
}  // namespace orlisk
