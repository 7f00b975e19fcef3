#include "app/db/db.h"
#include "core/profiles.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

using test::RawDb;

std::vector<std::string> profile_ids(RawDb& raw) {
  return raw.rows("SELECT id FROM profiles ORDER BY rowid");
}
std::vector<std::string> demo_heard(RawDb& raw) {
  return raw.rows("SELECT heard FROM replacements ORDER BY rowid");
}
const std::vector<std::string> kSeededIds = {"telegram", "mail",     "mail-mac",
                                             "ide",      "terminal", "default"};
const std::vector<std::string> kDemoHeard = {"орлиск", "телеграм", "гитхаб", "ютуб", "вью"};

TEST(Seeding, NewFileGetsProfilesDemoEntriesAndMarker) {
  test::StoreFile file;
  ASSERT_TRUE(file.open());
  RawDb raw(file.path());
  EXPECT_EQ(profile_ids(raw), kSeededIds);
  EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM profiles WHERE is_builtin = 1 AND deleted = 0"),
            std::vector<std::string>{"6"});
  EXPECT_EQ(demo_heard(raw), kDemoHeard);
  EXPECT_EQ(raw.rows("SELECT value FROM meta WHERE key = 'replacements_seeded'"),
            std::vector<std::string>{"1"});
}

TEST(Seeding, RunsOnlyWhileItsTablesSaySo) {
  struct Case {
    const char* name;
    const char* change;  // made to a seeded file before it is opened again
    std::vector<std::string> profiles;
    std::size_t replacements;
  };
  const Case cases[] = {
      {"only deleted profiles still count", "UPDATE profiles SET deleted = 1", kSeededIds, 5},
      {"no profile rows at all", "DELETE FROM profiles", kSeededIds, 5},
      {"any marker value stops demo seeding",
       "UPDATE meta SET value = 'no'; DELETE FROM replacements", kSeededIds, 0},
      {"removing the marker seeds the demo entries again",
       "DELETE FROM meta", kSeededIds, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StoreFile file;
    ASSERT_TRUE(file.open());
    RawDb(file.path()).exec(c.change);
    ASSERT_TRUE(file.open());
    RawDb raw(file.path());
    EXPECT_EQ(profile_ids(raw), c.profiles);
    EXPECT_EQ(demo_heard(raw).size(), c.replacements);
  }
}

// The built-in profiles know the Linux programs of their kind by id, so a
// database seeded by an earlier version matches them as it stands: opening
// it writes nothing, and kitty gets the terminal's profile.
TEST(Seeding, StoredBuiltInProfilesMatchLinuxProgramsWithoutAWrite) {
  test::StoreFile file;
  ASSERT_TRUE(file.open());
  const std::string before = RawDb(file.path()).dump();
  std::shared_ptr<Db> db = file.open();
  ASSERT_TRUE(db);
  Result<std::vector<AppProfile>> profiles = db->list_profiles();
  ASSERT_TRUE(profiles);
  EXPECT_EQ(match_profile("kitty", *profiles).id, "terminal");
  EXPECT_EQ(match_profile("thunderbird", *profiles).id, "mail");
  EXPECT_EQ(match_profile("firefox-esr", *profiles).id, "default");
  EXPECT_EQ(RawDb(file.path()).dump(), before);
}

// Seeding is one transaction: a first start that fails part-way leaves
// none of the built-in profiles or demo entries behind, and the next opening
// seeds everything once.
TEST(SeedingRegression, FailedSeedingLeavesNothingHalfDone) {
  test::StoreFile file;
  {
    RawDb raw(file.path());
    raw.exec("CREATE TABLE replacements (id TEXT PRIMARY KEY, heard TEXT NOT NULL, "
             "replacement TEXT NOT NULL, is_demo INTEGER NOT NULL DEFAULT 0, "
             "updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
             "schema_version INTEGER NOT NULL DEFAULT 1)");
    raw.exec("CREATE TRIGGER interrupt BEFORE INSERT ON replacements WHEN NEW.heard = 'ютуб' "
             "BEGIN SELECT RAISE(ABORT, 'interrupted'); END");
  }
  Result<std::shared_ptr<Db>> failed = Db::open_path(file.path());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(), "interrupted");
  {
    RawDb raw(file.path());
    EXPECT_TRUE(profile_ids(raw).empty());
    EXPECT_TRUE(demo_heard(raw).empty());
    EXPECT_TRUE(raw.rows("SELECT * FROM meta").empty());
    raw.exec("DROP TRIGGER interrupt");
  }
  ASSERT_TRUE(file.open());
  RawDb raw(file.path());
  EXPECT_EQ(profile_ids(raw), kSeededIds);
  EXPECT_EQ(demo_heard(raw), kDemoHeard);
}

}  // namespace
}  // namespace orlisk
