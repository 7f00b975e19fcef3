/*
 * Checks what a store puts into a backup, how the backup's JSON is read back, and what an import
 * changes in the receiving store. Data runs from export_backup through backup_to_json, json::parse
 * and backup_from_json to import_backup, and the tests enter that path at different points: some
 * start from JSON text, others build a BackupData by hand. Tests that need a failure inside SQLite
 * keep the store in a file, so that a second, raw connection can plant a trigger or a bad value.
 */
#include "app/db/backup.h"
#include "app/db/db.h"
#include "app/db/record_json.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlisk {
namespace {

using test::RawDb;

// Joins both stages in one Result, so a caller sees an error alike for text that is not JSON and
// for JSON of the wrong shape.
Result<BackupData> read(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return fail(doc.error());
  return backup_from_json(*doc);
}

// After a failed export the caller gets an empty BackupData: EXPECT_TRUE records the failure and
// goes on, since the ASSERT macros cannot be used in a function that returns a value.
BackupData exported(Db& db, std::string_view device = "dev-1") {
  auto b = db.export_backup(device);
  EXPECT_TRUE(b) << b.error().chain();
  return b ? *b : BackupData{};
}

// What an import is expected to carry over: ids the importer makes and every
// timestamp are the receiving store's own.
BackupData carried(BackupData b) {
  b.device_id.clear();
  b.history.clear();
  // Profile and replacement ids are left in place, so a comparison through this function still
  // requires them to survive the trip.
  for (Snippet& s : b.snippets) s.id.clear(), s.updated_at = 0;
  for (Replacement& r : b.replacements) r.updated_at = 0;
  return b;
}

// Derives name and app_match from the id, so "u1" gets the app_match "app-u1" and two profiles
// with different ids never share one.
AppProfile user_profile(std::string id, bool builtin = false) {
  AppProfile p;
  p.id = std::move(id);
  p.name = "Профиль " + p.id;
  p.app_match = "app-" + p.id;
  p.rewrite_enabled = false;
  p.is_builtin = builtin;
  return p;
}

TEST(Backup, FreshStoreExportsSeededRowsOnly) {
  auto db = Db::open_in_memory();
  ASSERT_TRUE(db);
  BackupData b = exported(**db, "0193f0c2-7a1b-7cde-8f00-000000000001");
  EXPECT_EQ(b.format_version, 1u);
  EXPECT_EQ(b.device_id, "0193f0c2-7a1b-7cde-8f00-000000000001");
  EXPECT_TRUE(b.snippets.empty());
  EXPECT_TRUE(b.history.empty());
  // The vectors are compared in order, so the built-in profiles must come first and the default
  // one last.
  std::vector<AppProfile> profiles = builtin_profiles();
  profiles.push_back(default_profile());
  EXPECT_EQ(b.profiles, profiles);
  ASSERT_EQ(b.replacements.size(), 5u);
  EXPECT_TRUE(b.replacements.front().is_demo);
  const std::string text = backup_to_json(b);
  // Fixes the order of the fields and the compact form without spaces. The array form of a
  // document, used further down, lists its values in this same order.
  EXPECT_TRUE(text.starts_with(
      R"({"format_version":1,"device_id":"0193f0c2-7a1b-7cde-8f00-000000000001","snippets":[],)"
      R"("profiles":[{"id":"telegram",)"))
      << text;
  // Empty lists are written as [] rather than left out; a reader needs that for history, which is
  // a required field.
  EXPECT_NE(text.find(R"(],"history":[],"replacements":[{)"), std::string::npos) << text;
}

TEST(Backup, HistoryPartHoldsTheNewestLiveEntries) {
  auto db = Db::open_in_memory();
  ASSERT_TRUE(db);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE((*db)->insert_history("old", "local", std::nullopt, true));
  ASSERT_TRUE((*db)->clear_history());
  // This loop can run faster than the wall clock's milliseconds, so the exact order expected below
  // has to hold even for entries made within the same one.
  for (int i = 0; i < 205; ++i) {
    ASSERT_TRUE((*db)->insert_history(std::string("n") + std::to_string(i), "local", std::nullopt, true));
  }
  BackupData b = exported(**db);
  // 205 live entries overrun the export's limit of 200 by five: n0 to n4 drop out, and the rest
  // run newest first from n204 down to n5.
  ASSERT_EQ(b.history.size(), 200u);
  EXPECT_EQ(b.history.front().text, "n204");
  EXPECT_EQ(b.history.back().text, "n5");
}

TEST(Backup, ExportImportExportRoundTrip) {
  test::StoreFile source_file;
  std::shared_ptr<Db> source = source_file.open();
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->upsert_snippet("адрес", "ул. Ленина, 1"));
  ASSERT_TRUE(source->upsert_snippet("sig", "--\n{date}"));
  ASSERT_TRUE(source->upsert_profile(user_profile("u1")));
  ASSERT_TRUE(source->upsert_replacement(std::string("r-1"), "вью", "Vue.js", false));
  ASSERT_TRUE(source->insert_history("история", "cloud", std::string("code.exe"), true));
  const BackupData first = exported(*source);
  // The source has to hold history at this point, or the later check that the target has none
  // would say nothing about the import.
  EXPECT_EQ(first.history.size(), 1u);

  // The document travels as JSON text.
  auto document = read(backup_to_json(first));
  ASSERT_TRUE(document) << document.error().message;
  // Compared without carried: ids and timestamps must also come through the JSON text unchanged.
  EXPECT_EQ(*document, first);

  test::StoreFile target_file;
  std::shared_ptr<Db> target = target_file.open();
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->import_backup(*document));
  BackupData second = exported(*target);
  // Copied before the replacements are overwritten below, so that the repeated import is compared
  // with what the target really held.
  const BackupData second_raw = second;
  EXPECT_TRUE(second.history.empty());  // history is never imported
  // The target's own demo entries and the source's share no ids, so the
  // target holds both sets; the source's entries come through unchanged.
  EXPECT_EQ(second.replacements.size(), 11u);
  // The 11 are five demo entries from each store plus r-1. Entries are looked up by id because the
  // target's own rows are mixed in, and only updated_at may differ.
  for (const Replacement& r : first.replacements) {
    SCOPED_TRACE(r.heard);
    auto same = std::find_if(second.replacements.begin(), second.replacements.end(),
                             [&](const Replacement& x) { return x.id == r.id; });
    // Has to end the test when the id is absent, because the next line dereferences the iterator.
    ASSERT_NE(same, second.replacements.end());
    Replacement got = *same, want = r;
    got.updated_at = want.updated_at = 0;
    EXPECT_EQ(got, want);
  }
  // The lists differ in length, 11 against 6, and were checked entry by entry above. Making them
  // equal leaves the comparison to the format version, the snippets and the profiles.
  second.replacements = first.replacements;
  EXPECT_EQ(carried(second), carried(first));

  // Importing the same document again changes nothing but timestamps.
  ASSERT_TRUE(target->import_backup(*document));
  BackupData third = exported(*target);
  // Replacements are included this time: their ids are already present, so the second import
  // updates rows and the count stays at 11.
  EXPECT_EQ(carried(third), carried(second_raw));
  ASSERT_EQ(third.snippets.size(), 2u);
  // Snippet ids are blanked by carried and need their own check. The second import finds the
  // snippets by name and keeps the ids made by the first.
  EXPECT_EQ(third.snippets[0].id, second_raw.snippets[0].id);
  EXPECT_EQ(third.snippets[1].id, second_raw.snippets[1].id);
}

TEST(Backup, MalformedDocumentsFailWithExactTexts) {
  // Completes a document after its version field, so the cases built with it are wrong in the
  // version alone.
  const std::string rest =
      R"("device_id":"d","snippets":[],"profiles":[],"history":[],"replacements":[]})";
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  // A document may be an object or an array holding version, device id, snippets, profiles,
  // history and replacements by position. The order of checking shows in the result: {} lacks
  // every field, and the error names the first. 4294967296 is one more than a u32 can hold.
  const Case cases[] = {
      {"empty object", "{}", "missing field `format_version`"},
      {"no history", R"({"format_version":1,"device_id":"d","snippets":[],"profiles":[]})",
       "missing field `history`"},
      {"a string", R"("backup")", "invalid type: string \"backup\", expected struct BackupData"},
      {"null", "null", "invalid type: null, expected struct BackupData"},
      {"empty array", "[]", "invalid length 0, expected struct BackupData with 6 elements"},
      {"seven values", R"([1,"d",[],[],[],[],[]])",
       "invalid length 7, expected fewer elements in array"},
      {"negative version", R"({"format_version":-1,)" + rest,
       "invalid value: integer `-1`, expected u32"},
      {"version past u32", R"({"format_version":4294967296,)" + rest,
       "invalid value: integer `4294967296`, expected u32"},
      {"version as text", R"({"format_version":"1",)" + rest,
       "invalid type: string \"1\", expected u32"},
      {"device id as number", R"([1,7,[],[],[]])", "invalid type: integer `7`, expected a string"},
      {"snippets as object", R"([1,"d",{},[],[]])", "invalid type: map, expected a sequence"},
      {"profile as number", R"([1,"d",[],[5],[]])",
       "invalid type: integer `5`, expected struct AppProfile"},
      {"profile style in capitals",
       R"([1,"d",[],[{"id":"u","name":"n","app_match":"x","rewrite_style":"Business"}],[]])",
       "unknown variant `Business`, expected one of `casual`, `business`, `verbatim`"},
      {"history entry without created_at",
       R"([1,"d",[],[],[{"id":"h","text":"t","char_count":1,"source":"local"}]])",
       "missing field `created_at`"},
      {"replacement too short", R"([1,"d",[],[],[],[["a","b"]]])",
       "invalid length 2, expected struct Replacement with 5 elements"},
      {"snippet with five values", R"([1,"d",[["a","n","b",1,2]],[],[]])",
       "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each text is well-formed JSON, so the errors come from backup_from_json and not from the
    // parser.
    auto b = read(c.text);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().message, c.error);
  }
}

TEST(Backup, ReadsShortFormsAndAnyVersion) {
  // Uses arrays at each level. The document stops after five values, which leaves the replacements
  // empty, and the profile gives just its id, name and app_match.
  auto b = read(R"([7,"d",[],[["u","n","x"]],[["h","t",1,"local",null,2]]])");
  ASSERT_TRUE(b) << b.error().message;
  // The version must fit a u32, but its value is not compared with the one that export writes.
  EXPECT_EQ(b->format_version, 7u);
  EXPECT_EQ(b->profiles.size(), 1u);
  EXPECT_EQ(b->history.size(), 1u);
  EXPECT_TRUE(b->replacements.empty());

  auto db = Db::open_in_memory();
  ASSERT_TRUE(db);
  // Kept with timestamps, so the check after the import also notices rows that were rewritten with
  // the same content. An empty list in the document must not clear the store's list.
  const auto before = exported(**db).replacements;
  ASSERT_TRUE((*db)->import_backup(*b));
  EXPECT_EQ(exported(**db).replacements, before);
  EXPECT_TRUE(exported(**db).history.empty());
  // The result wraps an optional: value() unwraps the result, and the assertion then tests that a
  // profile was found.
  ASSERT_TRUE((*db)->get_profile("u").value());
}

TEST(Backup, ImportRules) {
  auto opened = Db::open_in_memory();
  ASSERT_TRUE(opened);
  Db& db = **opened;
  auto kept = db.upsert_snippet("Addr", "old body");
  ASSERT_TRUE(kept);
  // Leaves a deleted row under this id, so the import meets an existing id that the list does not
  // show.
  auto gone = db.upsert_replacement(std::string("r-gone"), "x", "y", false);
  ASSERT_TRUE(gone && db.delete_replacement("r-gone"));

  BackupData b;
  // One profile for each rule: a built-in the store does not know, a user profile, and a built-in
  // it does know. Of the three, the user profile alone is stored.
  b.profiles = {user_profile("new-builtin", true), user_profile("new-user"),
                user_profile("telegram", true)};
  b.snippets = {{"ignored-id", "ADDR", "new body", 0}, {"other", "fresh", "text", 0}};
  b.replacements = {{"", "a", "1", false, 0}, {"r-gone", "x", "z", false, 0}};
  ASSERT_TRUE(db.import_backup(b));
  // The second pass separates entries that are matched again from those that are added anew. The
  // replacement with the empty id has nothing to be matched by.
  ASSERT_TRUE(db.import_backup(b));

  EXPECT_EQ(db.get_profile("new-builtin").value(), std::nullopt);
  EXPECT_TRUE(db.get_profile("new-user").value());
  // The document carried "app-telegram", so this value shows that the store's own row was left
  // alone.
  EXPECT_EQ(db.get_profile("telegram").value()->app_match, "telegram");

  auto snippets = db.list_snippets();
  ASSERT_TRUE(snippets);
  // Two rows, not three: "ADDR" matches "Addr" despite the case, and "fresh" matches itself on the
  // second pass. A match keeps the stored id and spelling and takes only the body.
  ASSERT_EQ(snippets->size(), 2u);
  EXPECT_EQ((*snippets)[0].id, kept->id);
  EXPECT_EQ((*snippets)[0].name, "Addr");
  EXPECT_EQ((*snippets)[0].body, "new body");
  EXPECT_NE((*snippets)[1].id, "other");

  auto listed = db.list_replacements();
  ASSERT_TRUE(listed);
  int empty_id_copies = 0;
  for (const Replacement& r : *listed) {
    if (r.heard == "a") ++empty_id_copies;
    if (r.id == "r-gone") {
      EXPECT_EQ(r.replacement, "z");
    }
  }
  EXPECT_EQ(empty_id_copies, 2);  // a new entry on every import
  // Five demo entries, two copies of the entry with the empty id, and r-gone once, revived by the
  // first import and updated by the second.
  EXPECT_EQ(listed->size(), 5u + 2u + 1u);
}

// A snippet whose name only a deleted snippet holds does not stop the
// import on the UNIQUE name: the deleted snippet comes back with the new body.
TEST(BackupRegression, SnippetNamedLikeADeletedOneDoesNotStopTheImport) {
  auto opened = Db::open_in_memory();
  ASSERT_TRUE(opened);
  Db& db = **opened;
  auto old = db.upsert_snippet("sig", "old");
  ASSERT_TRUE(old && db.delete_snippet(old->id));
  BackupData b;
  b.snippets = {{"x", "sig", "new", 0}};
  // Finding this entry afterwards shows that the import stored the rest of the document as well.
  b.replacements = {{"after", "h", "r", false, 0}};
  Status s = db.import_backup(b);
  ASSERT_TRUE(s) << s.error().chain();
  auto snippets = db.list_snippets();
  ASSERT_TRUE(snippets);
  ASSERT_EQ(snippets->size(), 1u);
  EXPECT_EQ(snippets->front().body, "new");
  EXPECT_EQ(snippets->front().id, old->id);
  auto listed = db.list_replacements();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(std::any_of(listed->begin(), listed->end(),
                          [](const Replacement& r) { return r.id == "after"; }));
}

TEST(Backup, ImportFailingPartWayLeavesNothingOfTheDocument) {
  test::StoreFile file;
  std::shared_ptr<Db> db = file.open();
  ASSERT_TRUE(db);
  // The raw connection closes at the end of this statement, but the trigger is part of the file's
  // schema and so applies to the store's connection, which is already open.
  RawDb(file.path()).exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON replacements WHEN NEW.heard = 'третья' "
      "BEGIN SELECT RAISE(ABORT, 'third refused'); END");
  BackupData b;
  b.profiles = {user_profile("p")};
  b.snippets = {{"", "s", "body", 0}};
  b.replacements = {{"1", "первая", "1", false, 0},
                    {"2", "вторая", "2", false, 0},
                    {"3", "третья", "3", false, 0},
                    {"4", "четвёртая", "4", false, 0}};
  // RAISE(ABORT) undoes the failing INSERT alone and leaves an open transaction standing. Whatever
  // the import wrote before it, such as replacements 1 and 2, goes away only if the whole import
  // is rolled back.
  Status s = db->import_backup(b);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().chain(), "third refused");
  EXPECT_FALSE(db->get_profile("p").value());
  EXPECT_EQ(db->list_snippets()->size(), 0u);
  // A separate connection sees committed rows only, and the filter on is_demo leaves out the
  // seeded ones.
  EXPECT_EQ(RawDb(file.path()).rows("SELECT id FROM replacements WHERE is_demo = 0 ORDER BY rowid"),
            std::vector<std::string>{});
  // The store stays usable: the same document goes in once the row is accepted.
  RawDb(file.path()).exec("DROP TRIGGER refuse");
  ASSERT_TRUE(db->import_backup(b));
  // Sorting by rowid shows that entries are inserted in the order of the document.
  EXPECT_EQ(RawDb(file.path()).rows("SELECT id FROM replacements WHERE is_demo = 0 ORDER BY rowid"),
            (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(Backup, ExportFailsWithTheFailingListsError) {
  test::StoreFile file;
  std::shared_ptr<Db> db = file.open();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insert_history("x", "local", std::nullopt, true));
  // An INTEGER column keeps text that is not a number as TEXT, so SQLite accepts this update and
  // the trouble appears when the store reads the row.
  RawDb(file.path()).exec("UPDATE history SET char_count = 'x'");
  auto b = db->export_backup("d");
  ASSERT_FALSE(b);
  // The list's own context is the outermost one: export_backup passes the error on without adding
  // another.
  EXPECT_EQ(b.error().outermost(), "failed to list history");
}

}  // namespace
}  // namespace orlisk
