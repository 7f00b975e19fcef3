/*
 * Checks how snippets are stored, found by name and deleted through Db, above all which row a name
 * leads to. Live rows are matched without regard to ASCII case, while a deleted row returns only
 * for its exact name. The tests compare the store's answers with the raw rows, since deleted
 * snippets stay in the table and still occupy their names.
 */
#include "app/db/db.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

using test::RawDb;

class SnippetStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = file_.open();
    ASSERT_TRUE(db_);
  }
  // Includes deleted rows and follows insertion order, so it shows whether an upsert changed a row
  // or added one.
  std::vector<std::string> rows() {
    return RawDb(file_.path()).rows("SELECT name, body, deleted FROM snippets ORDER BY rowid");
  }
  // Names of live snippets only, in the order the store lists them.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    auto listed = db_->list_snippets();
    EXPECT_TRUE(listed) << listed.error().chain();
    if (listed) for (const Snippet& s : *listed) out.push_back(s.name);
    return out;
  }

  test::StoreFile file_;
  std::shared_ptr<Db> db_;
};

TEST_F(SnippetStore, LookupFoldsAsciiLettersOnly) {
  ASSERT_TRUE(db_->upsert_snippet("Addr", "ул. Ленина, 1"));
  ASSERT_TRUE(db_->upsert_snippet("Подпись", "С уважением"));
  struct Case {
    const char* lookup;
    std::optional<std::string> found;
  };
  // Only A to Z are folded, so "подпись" does not find "Подпись". The name is not trimmed either:
  // " addr" finds nothing.
  const Case cases[] = {
      {"ADDR", "Addr"}, {"addr", "Addr"},    {" addr", std::nullopt},
      {"подпись", std::nullopt}, {"Подпись", "Подпись"}, {"nothing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookup);
    auto found = db_->find_snippet_by_name(c.lookup);
    ASSERT_TRUE(found) << found.error().chain();
    // Reduces the result to the stored name, which shows the spelling kept in the row and not the
    // one looked up.
    EXPECT_EQ(*found ? std::optional<std::string>((*found)->name) : std::nullopt, c.found);
  }
}

TEST_F(SnippetStore, UpsertUpdatesTheLiveSnippetOfThatName) {
  auto first = db_->upsert_snippet("Addr", "old");
  ASSERT_TRUE(first);
  auto second = db_->upsert_snippet("ADDR", "new");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->name, "ADDR");
  EXPECT_GT(second->updated_at, first->updated_at);
  // Still one row. It keeps its first spelling "Addr", while the returned snippet carries the name
  // as it was just passed.
  EXPECT_EQ(rows(), std::vector<std::string>{"Addr|new|0"});

  // Cyrillic case is not folded: a second snippet.
  ASSERT_TRUE(db_->upsert_snippet("Подпись", "1"));
  ASSERT_TRUE(db_->upsert_snippet("подпись", "2"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Addr", "Подпись", "подпись"}));
}

// Storing a name held only by a deleted snippet brings that snippet back
// with the new body (the name is a UNIQUE column).
TEST_F(SnippetStore, NameOfDeletedSnippetRevivesIt) {
  auto first = db_->upsert_snippet("sig", "old");
  ASSERT_TRUE(first);
  ASSERT_TRUE(db_->delete_snippet(first->id));
  EXPECT_TRUE(names().empty());

  auto again = db_->upsert_snippet("sig", "new");
  ASSERT_TRUE(again) << again.error().chain();
  // The old row is used again, so the id known from before the deletion is valid once more.
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(again->body, "new");
  EXPECT_EQ(rows(), std::vector<std::string>{"sig|new|0"});
  auto found = db_->find_snippet_by_name("SIG");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(**found, *again);
}

TEST_F(SnippetStore, LiveNameWinsOverADeletedRowOfAnotherCase) {
  auto upper = db_->upsert_snippet("SIG", "deleted one");
  ASSERT_TRUE(upper && db_->delete_snippet(upper->id));
  // A deleted row of another case is not revived: "sig" gets a row and an id of its own beside the
  // deleted "SIG".
  auto lower = db_->upsert_snippet("sig", "live one");
  ASSERT_TRUE(lower);
  EXPECT_NE(lower->id, upper->id);

  // "SIG" finds the live "sig"; the deleted "SIG" row stays deleted.
  auto stored = db_->upsert_snippet("SIG", "changed");
  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(stored->id, lower->id);
  // The live row keeps the spelling "sig". Renaming it to "SIG" would collide with the deleted
  // row, which still holds that name in the UNIQUE column.
  EXPECT_EQ(rows(), (std::vector<std::string>{"SIG|deleted one|1", "sig|changed|0"}));
  // Deleting an unknown id succeeds and does nothing.
  EXPECT_TRUE(db_->delete_snippet("unknown"));
}

}  // namespace
}  // namespace orlisk
