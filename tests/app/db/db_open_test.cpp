/*
 * Tests how a store is opened: the schema and seed rows of a new file, what a second opening
 * leaves alone, and the errors when a file or its directory cannot be used. Db::open takes its
 * directory from APPDATA, open_path takes a path, and open_or_in_memory falls back to a store
 * without a file. Results on disk are read through RawDb, independently of the store's own
 * queries.
 */
#include "app/db/db.h"
#include "db_fixture.h"
#include "support/env_var.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace orlisk {
namespace {

using test::RawDb;
using test::StoreFile;
using test::TempDir;

// Points the data directory at a place the test chooses, for one scope.
struct AppDataDir : test::EnvVar {
  explicit AppDataDir(const std::string& value) : test::EnvVar("APPDATA", value) {}
};

TEST(DbOpen, NewDataDirGetsSchemaAndDemoDictionary) {
  TempDir tmp;
  // The "roaming" directory does not exist yet, so Db::open has to create it as well as "Orlisk"
  // inside it.
  AppDataDir appdata((tmp.path() / "roaming").string());
  Result<std::shared_ptr<Db>> db = Db::open();
  ASSERT_TRUE(db) << db.error().chain();
  const auto file = tmp.path() / "roaming" / "Orlisk" / "orlisk.db";
  ASSERT_TRUE(std::filesystem::exists(file));

  RawDb raw(file);
  // SQLite makes the autoindexes itself, one for each PRIMARY KEY or UNIQUE constraint here. The
  // table snippets has two because its name is unique as well as its id.
  EXPECT_EQ(raw.rows("SELECT name FROM sqlite_schema ORDER BY name"),
            (std::vector<std::string>{"history", "meta", "profiles", "replacements",
                                      "snippets", "sqlite_autoindex_history_1",
                                      "sqlite_autoindex_meta_1", "sqlite_autoindex_profiles_1",
                                      "sqlite_autoindex_replacements_1",
                                      "sqlite_autoindex_snippets_1",
                                      "sqlite_autoindex_snippets_2"}));
  struct Case {
    const char* table;
    std::vector<std::string> columns;  // name|type|notnull|default|pk
  };
  // The ids show notnull 0 although they are primary keys, because SQLite does not imply NOT NULL
  // for a TEXT key.
  const Case cases[] = {
      {"history",
       {"id|TEXT|0|NULL|1", "text|TEXT|1|NULL|0", "char_count|INTEGER|1|NULL|0",
        "source|TEXT|1|NULL|0", "app_name|TEXT|0|NULL|0", "created_at|INTEGER|1|NULL|0",
        "updated_at|INTEGER|1|NULL|0", "deleted|INTEGER|1|0|0"}},
      {"snippets",
       {"id|TEXT|0|NULL|1", "name|TEXT|1|NULL|0", "body|TEXT|1|NULL|0",
        "created_at|INTEGER|1|NULL|0", "updated_at|INTEGER|1|NULL|0",
        "deleted|INTEGER|1|0|0"}},
      {"profiles",
       {"id|TEXT|0|NULL|1", "name|TEXT|1|NULL|0", "app_match|TEXT|1|NULL|0",
        "auto_punctuation|INTEGER|1|NULL|0", "trailing_period|INTEGER|1|NULL|0",
        "manual_punctuation|INTEGER|1|NULL|0", "rewrite_style|TEXT|1|NULL|0",
        "rewrite_enabled|INTEGER|0|NULL|0", "is_builtin|INTEGER|1|0|0",
        "updated_at|INTEGER|1|NULL|0", "deleted|INTEGER|1|0|0"}},
      {"replacements",
       {"id|TEXT|0|NULL|1", "heard|TEXT|1|NULL|0", "replacement|TEXT|1|NULL|0",
        "is_demo|INTEGER|1|0|0", "updated_at|INTEGER|1|NULL|0", "deleted|INTEGER|1|0|0",
        "schema_version|INTEGER|1|1|0"}},
      {"meta", {"key|TEXT|0|NULL|1", "value|TEXT|1|NULL|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(raw.rows(std::string("SELECT name, type, \"notnull\", dflt_value, pk "
                                   "FROM pragma_table_info('") +
                       c.table + "') ORDER BY cid"),
              c.columns);
  }
  // Ids are generated for each store, so their length is compared in place of their value.
  EXPECT_EQ(raw.rows("SELECT heard, replacement, is_demo, deleted, schema_version, "
                     "length(id) FROM replacements ORDER BY rowid"),
            (std::vector<std::string>{"орлиск|Орлиск|1|0|1|36", "телеграм|Telegram|1|0|1|36",
                                      "гитхаб|GitHub|1|0|1|36", "ютуб|YouTube|1|0|1|36",
                                      "вью|Vue|1|0|1|36"}));
  EXPECT_EQ(raw.rows("SELECT key, value FROM meta"),
            (std::vector<std::string>{"replacements_seeded|1"}));
}

TEST(DbOpen, ReopeningChangesNothing) {
  StoreFile file;
  test::FakeWall wall;
  wall.set(1'700'000'000'000);
  // No reference to the store is kept, so it is released before the dump is read and before the
  // file is opened again.
  ASSERT_TRUE(file.open(wall.clock()));
  const std::string first = RawDb(file.path()).dump();

  // Moves the clock on by 999 seconds, so a row rewritten with the current time would change the
  // dump, as would a second round of seeding.
  wall.set(1'700'000'999'000);
  ASSERT_TRUE(file.open(wall.clock()));
  EXPECT_EQ(RawDb(file.path()).dump(), first);
}

TEST(DbOpen, BadPlacesFailWithSqliteMessageAndContext) {
  TempDir tmp;
  {
    std::ofstream junk(tmp.path() / "junk.db", std::ios::binary);
    // SQLite opens a file without reading it and checks the header on first use. The junk file
    // therefore fails later than the other cases, and its error has no "failed to open" context.
    for (int i = 0; i < 200; ++i) junk << "this is not a database at all. ";
  }
  struct Case {
    const char* name;
    std::filesystem::path path;
    int kind;
    const char* chain;
  };
  // The explicit length of 11 keeps the NUL and the characters after it; without it the string
  // would end at "bad". A C function would stop there too and open a file of that name, so the
  // path has to be refused beforehand.
  const Case cases[] = {
      {"not a database", tmp.path() / "junk.db", SQLITE_NOTADB, "file is not a database"},
      {"missing directory", tmp.path() / "missing" / "orlisk.db", SQLITE_CANTOPEN,
       "failed to open sqlite database: unable to open database file"},
      // Read-only for root as well, so the case holds whoever runs the tests.
      {"read-only directory", "/proc/self/orlisk.db", SQLITE_CANTOPEN,
       "failed to open sqlite database: unable to open database file"},
      {"a directory", tmp.path(), SQLITE_CANTOPEN,
       "failed to open sqlite database: unable to open database file"},
      {"NUL in the name", std::string("bad\0name.db", 11), SQLITE_CANTOPEN,
       "failed to open sqlite database: path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::shared_ptr<Db>> db = Db::open_path(c.path);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().chain(), c.chain);
    EXPECT_EQ(db.error().kind, c.kind);
  }
}

TEST(DbOpen, DataDirThatCannotBeMadeFails) {
  TempDir tmp;
  { std::ofstream(tmp.path() / "Orlisk") << "a file where the directory should be"; }
  struct Case {
    const char* name;
    std::string appdata;
  };
  // In the first case a plain file already has the name "Orlisk". In the second, nothing can be
  // created under /proc, not even by root.
  const Case cases[] = {
      {"a file in the way", tmp.path().string()},
      {"read-only parent", "/proc/orlisk-test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppDataDir appdata(c.appdata);
    Result<std::shared_ptr<Db>> db = Db::open();
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().outermost(), "failed to create data dir");
    EXPECT_EQ(db.error().kind, kDbIoError);
    // The text depends on the system, so only its presence is checked.
    EXPECT_FALSE(db.error().message.empty());
  }
}

TEST(DbOpen, StartUpFallsBackToMemoryWhenTheFileCannotBeUsed) {
  TempDir tmp;
  {
    AppDataDir appdata(tmp.path().string());
    Result<StoreOpening> opened = Db::open_or_in_memory();
    ASSERT_TRUE(opened) << opened.error().chain();
    EXPECT_EQ(opened->file_error, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "Orlisk" / "orlisk.db"));
  }
  AppDataDir appdata("/proc/orlisk-test");
  Result<StoreOpening> opened = Db::open_or_in_memory();
  ASSERT_TRUE(opened) << opened.error().chain();
  // The caller gets both a working store and the reason why the file was not used.
  ASSERT_TRUE(opened->file_error);
  EXPECT_EQ(opened->file_error->outermost(), "failed to create data dir");
  // The fallback store must be fully usable: it accepts history and holds the six seeded profiles.
  ASSERT_TRUE(opened->db->insert_history("в памяти", "local", std::nullopt, true));
  EXPECT_EQ(opened->db->list_history(200)->size(), 1u);
  EXPECT_EQ(opened->db->list_profiles()->size(), 6u);
}

TEST(DbOpen, LockedByAnotherConnectionFailsAfterBusyTimeout) {
  StoreFile file;
  ASSERT_TRUE(file.open());
  RawDb other(file.path());
  // Holds its lock until the ROLLBACK below. Opening a store that already has its tables still
  // needs the access this blocks.
  other.exec("BEGIN EXCLUSIVE");
  other.exec("INSERT INTO meta (key, value) VALUES ('held', '1')");

  Result<std::shared_ptr<Db>> db = Db::open_path(file.path());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().chain(), "database is locked");
  // The low byte is the primary result code; masking accepts the extended forms of SQLITE_BUSY
  // too.
  EXPECT_EQ(db.error().kind & 0xff, SQLITE_BUSY);
  other.exec("ROLLBACK");
  // Succeeds with nothing changed but the lock, which was therefore the cause of the failure.
  EXPECT_TRUE(Db::open_path(file.path()));
}

TEST(DbOpen, InMemoryStoresAreIndependentAndEachSeeded) {
  Result<std::shared_ptr<Db>> a = Db::open_in_memory();
  Result<std::shared_ptr<Db>> b = Db::open_in_memory();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE((*a)->insert_history("только в первой", "local", std::nullopt, true));
  EXPECT_EQ((*a)->list_history(200)->size(), 1u);
  EXPECT_EQ((*b)->list_history(200)->size(), 0u);
  EXPECT_EQ((*a)->list_replacements()->size(), 5u);
  EXPECT_EQ((*b)->list_replacements()->size(), 5u);
}

TEST(DbOpen, OlderTablesAreKeptAndMissingColumnsFailTheirOperations) {
  StoreFile file;
  // Puts a two-column history table in place before the store first opens the file. Opening
  // creates the tables that are absent but adds no columns to this one, so it succeeds and the
  // count stays at 2.
  RawDb(file.path()).exec("CREATE TABLE history (id TEXT PRIMARY KEY, text TEXT NOT NULL)");
  std::shared_ptr<Db> db = file.open();
  ASSERT_TRUE(db);
  EXPECT_EQ(RawDb(file.path()).rows("SELECT COUNT(*) FROM pragma_table_info('history')"),
            std::vector<std::string>{"2"});

  // The mismatch surfaces on first use, when SQLite prepares a statement that names a column the
  // table does not have.
  Status inserted = db->insert_history("привет", "local", std::nullopt, true);
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().chain(), "table history has no column named char_count");
  Result<std::vector<HistoryEntry>> listed = db->list_history(200);
  ASSERT_FALSE(listed);
  // This fails before a row is read and carries no "failed to list history" context, unlike a row
  // whose value has the wrong type.
  EXPECT_EQ(listed.error().chain(), "no such column: char_count");
}

}  // namespace
}  // namespace orlisk
