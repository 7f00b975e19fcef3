/*
 * Checks how application profiles are stored, listed, deleted and read back through Db. Every test
 * starts from a newly opened store, which already holds the built-in profiles followed by the
 * default one, and adds its own profiles behind them. Deleted rows are inspected by raw SQL
 * because the store's own calls hide them, and odd column values are planted the same way.
 */
#include "app/db/db.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

using test::RawDb;

class ProfileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = file_.open();
    ASSERT_TRUE(db_);
  }
  // Ids in listing order. Tests rely on that order through front() and back().
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    auto listed = db_->list_profiles();
    EXPECT_TRUE(listed) << listed.error().chain();
    if (listed) for (const AppProfile& p : *listed) out.push_back(p.id);
    return out;
  }
  // Business and true are set on purpose: a stored style that falls back to Casual, or a rewrite
  // flag that reads as absent, then shows up as a change. Fields not set here keep the defaults of
  // AppProfile.
  static AppProfile user(std::string id, std::string app_match) {
    AppProfile p;
    p.id = std::move(id);
    p.name = "Мой профиль";
    p.app_match = std::move(app_match);
    p.rewrite_style = RewriteStyle::Business;
    p.rewrite_enabled = true;
    return p;
  }

  test::StoreFile file_;
  std::shared_ptr<Db> db_;
};

TEST_F(ProfileStore, NewStoreHoldsTheBuiltInProfilesThenDefault) {
  auto listed = db_->list_profiles();
  ASSERT_TRUE(listed);
  std::vector<AppProfile> expected = builtin_profiles();
  expected.push_back(default_profile());
  EXPECT_EQ(*listed, expected);
  // The comparison above would follow any change in builtin_profiles(); this one pins the ids and
  // their order literally.
  EXPECT_EQ(ids(), (std::vector<std::string>{"telegram", "mail", "mail-mac", "ide", "terminal",
                                             "default"}));
}

TEST_F(ProfileStore, BuiltInProfilesCannotBeDeletedAndStayBuiltIn) {
  for (const char* id : {"default", "telegram"}) {
    SCOPED_TRACE(id);
    // Deleting a built-in profile reports success and leaves it in place, so a caller cannot tell
    // from the status that nothing was deleted.
    ASSERT_TRUE(db_->delete_profile(id));
    auto got = db_->get_profile(id);
    ASSERT_TRUE(got && *got);
  }
  // Storing over a built-in profile takes the new app_match but not the cleared flag; otherwise an
  // upsert followed by a delete would remove it.
  AppProfile changed = user("telegram", "tg");
  changed.is_builtin = false;
  ASSERT_TRUE(db_->upsert_profile(changed));
  auto got = db_->get_profile("telegram");
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->app_match, "tg");
  EXPECT_TRUE((*got)->is_builtin);
  EXPECT_EQ(ids().front(), "telegram");  // keeps its place

  // The flag counts when a row is first stored, whatever its id: "fixed" is not one of the shipped
  // profiles, yet deleting it has no effect.
  AppProfile fixed = user("fixed", "x");
  fixed.is_builtin = true;
  ASSERT_TRUE(db_->upsert_profile(fixed));
  ASSERT_TRUE(db_->delete_profile("fixed"));
  EXPECT_EQ(ids().back(), "fixed");
}

TEST_F(ProfileStore, UserProfilesAreListedLastAndDeletedSoftly) {
  ASSERT_TRUE(db_->upsert_profile(user("u1", "code")));
  ASSERT_TRUE(db_->upsert_profile(user("u2", "vim")));
  EXPECT_EQ(ids().back(), "u2");
  auto got = db_->get_profile("u1");
  ASSERT_TRUE(got && *got);
  // The whole profile survives the round trip, not just its id.
  EXPECT_EQ(**got, user("u1", "code"));
  // A user profile for code.exe after "ide" in the list: match_profile's tie goes to it.
  EXPECT_EQ(match_profile("Code.exe", *db_->list_profiles()).id, "u1");

  ASSERT_TRUE(db_->delete_profile("u1"));
  // A profile that is not there is a successful result holding no value. That is why other tests
  // check both got and *got before using it.
  EXPECT_EQ(db_->get_profile("u1").value(), std::nullopt);
  EXPECT_EQ(RawDb(file_.path()).rows("SELECT deleted FROM profiles WHERE id = 'u1'"),
            std::vector<std::string>{"1"});
  // An unknown id is not an error.
  EXPECT_TRUE(db_->delete_profile("nobody"));
}

// Storing the id of a deleted profile (a page that still shows it, an older
// backup that still holds it) does not undo the user's deletion: the row
// takes the new values but stays deleted.
TEST_F(ProfileStore, UpsertOfADeletedProfileKeepsItDeleted) {
  ASSERT_TRUE(db_->upsert_profile(user("u1", "code")));
  ASSERT_TRUE(db_->upsert_profile(user("u2", "vim")));
  ASSERT_TRUE(db_->delete_profile("u1"));
  // Taken after the deletion, so an equal list later means that u1 did not return and that u2 kept
  // its place.
  const std::vector<std::string> before = ids();
  ASSERT_TRUE(db_->upsert_profile(user("u1", "codium")));
  EXPECT_EQ(db_->get_profile("u1").value(), std::nullopt);
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(RawDb(file_.path()).rows("SELECT deleted || ' ' || app_match FROM profiles WHERE id = 'u1'"),
            std::vector<std::string>{"1 codium"});
}

TEST_F(ProfileStore, StoredValuesReadLeniently) {
  struct Case {
    const char* name;
    const char* plant;
    RewriteStyle style;
    // Three states: 0 is false, 1 is true, and NULL or another integer such as 2 reads as no
    // value. A plain flag like auto_punctuation has two, so 5 reads as true.
    std::optional<bool> rewrite;
    bool auto_punctuation;
  };
  // Style names match exactly and in lower case. 'Business' therefore reads as Casual, the same as
  // an unknown word, and not as Business.
  const Case cases[] = {
      {"capitalised style", "rewrite_style = 'Business'", RewriteStyle::Casual, true, false},
      {"unknown style", "rewrite_style = 'formal'", RewriteStyle::Casual, true, false},
      {"verbatim", "rewrite_style = 'verbatim'", RewriteStyle::Verbatim, true, false},
      {"rewrite 2", "rewrite_enabled = 2", RewriteStyle::Business, std::nullopt, false},
      {"rewrite 0", "rewrite_enabled = 0", RewriteStyle::Business, false, false},
      {"rewrite NULL", "rewrite_enabled = NULL", RewriteStyle::Business, std::nullopt, false},
      {"flag 5", "auto_punctuation = 5", RewriteStyle::Business, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Storing the same id again resets the columns damaged by the previous case, so each case
    // differs from the starting values in just the planted column. Punctuation starts off so that
    // a flag of 5 visibly turns it on.
    AppProfile p = user("u", "x");
    p.auto_punctuation = false;
    ASSERT_TRUE(db_->upsert_profile(p));
    RawDb(file_.path()).exec(std::string("UPDATE profiles SET ") + c.plant + " WHERE id = 'u'");
    auto got = db_->get_profile("u");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->rewrite_style, c.style);
    EXPECT_EQ((*got)->rewrite_enabled, c.rewrite);
    EXPECT_EQ((*got)->auto_punctuation, c.auto_punctuation);
  }
  // Leniency covers odd values, not wrong types: text in an integer column is an error, and one
  // such row fails the whole listing.
  RawDb(file_.path()).exec("UPDATE profiles SET rewrite_enabled = 'yes' WHERE id = 'u'");
  auto listed = db_->list_profiles();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().chain(),
            "failed to read profiles: column 7 (rewrite_enabled) holds TEXT, expected INTEGER");
  // Reading one profile reports the same cause without the context that the listing puts in front.
  auto got = db_->get_profile("u");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain(), "column 7 (rewrite_enabled) holds TEXT, expected INTEGER");
}

}  // namespace
}  // namespace orlisk
