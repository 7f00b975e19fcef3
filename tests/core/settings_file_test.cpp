/*
 * Runs loading, saving and migration of the settings against real files in a temporary directory.
 * A load reads the file, checks it, migrates an old layout and writes it back only if something
 * changed; a missing file is created from the defaults. A save checks the record first, then
 * replaces the file through config.json.tmp. The tests compare file bytes as well as returned
 * records, because an unwanted rewrite or a lost file would not show in the record.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/config_json.h"
#include "support/config_printers.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "01900000-0000-7000-8000-000000000001";

// Binary mode keeps the bytes as given, which the malformed UTF-8 cases and the exact comparisons
// need. The stream closes on return, so a load may follow at once.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string here.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so files do not carry over between tests. The
// Orlisk directory is not made in advance: put() creates it, and tests that skip put() show
// whether the code under test does.
class SettingsFile : public ::testing::Test {
 protected:
  fs::path path() const { return dir_.path() / "Orlisk" / "config.json"; }
  // A settings file holding `json`; returns its text.
  std::string put(std::string_view json) {
    fs::create_directories(path().parent_path());
    write_file(path(), json);
    return std::string(json);
  }

  test::TempDir dir_;
};

TEST_F(SettingsFile, FirstStartWritesCurrentVersionSoChoicesSurviveTheSecondStart) {
  auto first = load_or_create_config_at(path());
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->schema_version, kCurrentSchemaVersion);
  EXPECT_EQ(read_file(path()), serialize_app_config_file(*first));

  // What the user chose during the first session must not be reset by the
  // old-version migration at the next start.
  AppConfig chosen = *first;
  chosen.autostart = false;
  chosen.rewrite_enabled = false;
  chosen.streaming_enabled = true;
  // Migration from versions 0 and 2 turns 12 into 8, so this value survives only if the first
  // start stored the current version. The three flags above are likewise ones that older versions
  // get reset.
  chosen.rewrite_min_words = 12;
  ASSERT_TRUE(save_config_to(path(), chosen).has_value());
  const std::string saved = read_file(path());

  auto second = load_or_create_config_at(path());
  ASSERT_TRUE(second.has_value()) << second.error().message;
  EXPECT_EQ(*second, chosen);
  EXPECT_EQ(second->device_id, first->device_id);
  EXPECT_EQ(read_file(path()), saved);  // nothing to migrate, not rewritten
}

TEST_F(SettingsFile, MigrationRows) {
  struct Case {
    const char* name;
    std::string body;  // members after the required ones
    std::uint32_t version;
    const char* ui;
    std::function<void(AppConfig&)> expect;  // changes to the as-read record
    bool rewritten;
  };
  // Each migrated row ends at version 6. The rows capture this by reference, which holds because
  // the lambda outlives the array.
  auto v6 = [](AppConfig& c) { c.schema_version = 6; };
  // The language hint changes only in the row with an empty stt object and a Russian interface;
  // rows without stt expect the hint as read.
  const Case cases[] = {
      {"v6 ru auto gets ru", R"(,"stt":{})", 6, "ru",
       [](AppConfig& c) { c.stt.language_hint = LanguageHint::Ru; }, true},
      {"v6 en auto stays", R"(,"stt":{})", 6, "en", [](AppConfig&) {}, false},
      {"v6 label dropped", R"(,"hotkey":{"label":"Ctrl+Win"})", 6, "ru",
       [](AppConfig& c) { c.hotkey.label.reset(); }, true},
      {"v6 untouched", R"(,"rewrite_min_words":15,"rewrite_enabled":false)", 6, "ru",
       [](AppConfig&) {}, false},
      {"v1 15 becomes 8", R"(,"rewrite_min_words":15,"autostart":false)", 1, "ru",
       [&](AppConfig& c) {
         // All the steps apply to version 1: 15 words become 8, streaming goes off, and rewriting
         // and autostart go on.
         v6(c);
         c.rewrite_min_words = 8;
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
         c.autostart = true;
       },
       true},
      {"v0 12 becomes 8", R"(,"rewrite_min_words":12)", 0, "ru",
       [&](AppConfig& c) {
         v6(c);
         c.rewrite_min_words = 8;
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
       },
       true},
      {"v1 10 stays", R"(,"rewrite_min_words":10)", 1, "ru",
       [&](AppConfig& c) {
         // 10 is not one of the replaced word counts, so it stays while the flags still change.
         v6(c);
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
       },
       true},
      {"v2 15 stays", R"(,"rewrite_min_words":15)", 2, "ru",
       [&](AppConfig& c) {
         // 15 is replaced in a version 1 file but kept from version 2 on; the next row shows that
         // 12 is still replaced there.
         v6(c);
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
       },
       true},
      {"v2 12 becomes 8", R"(,"rewrite_min_words":12)", 2, "ru",
       [&](AppConfig& c) {
         v6(c);
         c.rewrite_min_words = 8;
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
       },
       true},
      {"v3", R"(,"rewrite_min_words":12,"autostart":false)", 3, "ru",
       [&](AppConfig& c) {
         // From version 3 the word count is left alone, even at 12, but streaming is still
         // switched off.
         v6(c);
         c.streaming_enabled = false;
         c.rewrite_enabled = true;
         c.autostart = true;
       },
       true},
      {"v4 keeps streaming", R"(,"autostart":false)", 4, "ru",
       [&](AppConfig& c) {
         // Streaming is no longer touched from version 4; rewriting and autostart still are.
         v6(c);
         c.rewrite_enabled = true;
         c.autostart = true;
       },
       true},
      {"v5 only autostart", R"(,"autostart":false)", 5, "ru",
       [&](AppConfig& c) {
         // Version 5 has only the autostart step left, which is the last one before 6.
         v6(c);
         c.autostart = true;
       },
       true},
      {"v9 keeps its version", R"(,"autostart":false)", 9, "ru", [](AppConfig&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The required autostart is true; a body may repeat it only in the
    // cases' own object, so build the document from pieces.
    std::string body = c.body;
    bool autostart = true;
    // Autostart is lifted out of the body so that the document does not name the key twice.
    if (auto p = body.find(R"(,"autostart":false)"); p != std::string::npos) {
      // 18 is the length of `,"autostart":false`. In the first version 1 row this leaves
      // `,"rewrite_min_words":15`.
      body.erase(p, 18);
      autostart = false;
    }
    const std::string text = put(std::string(R"({"schema_version":)") + std::to_string(c.version) +
                                 R"(,"device_id":")" + kId + R"(","ui_language":")" + c.ui +
                                 R"(","paused":false,"autostart":)" +
                                 (autostart ? "true" : "false") + body + "}");
    // Plain deserialization does not migrate, so it gives the record before any change. The row's
    // changes on top of it make the expected result, and defaults of absent members need not be
    // spelled out.
    auto as_read = deserialize_app_config(text);
    ASSERT_TRUE(as_read.has_value()) << as_read.error().message;
    AppConfig expected = *as_read;
    c.expect(expected);

    auto loaded = load_or_create_config_at(path());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(*loaded, expected);
    if (c.rewritten) {
      EXPECT_EQ(read_file(path()), serialize_app_config_file(expected));
    } else {
      // With nothing to migrate, the file must keep the very text put there, not the serializer's
      // layout.
      EXPECT_EQ(read_file(path()), text);
    }
  }
}

TEST_F(SettingsFile, FilesThatFailToLoadStayUntouched) {
  // Version 1 matters: had one of these files been accepted, migration would have rewritten it and
  // the byte comparison below would fail.
  const std::string required =
      std::string(R"("schema_version":1,"device_id":")") + kId +
      R"(","ui_language":"ru","paused":false,"autostart":true)";
  struct Case {
    std::string text;
    int kind;
    std::string message;
  };
  // The word limits 5 and 100 are inclusive, so 3 and 101 fail. A device_id of blanks counts as
  // empty, also with a no-break space. A byte order mark is a parse error, while a lone 0xC3 byte
  // is reported as a read error. An empty message means that only the kind is compared.
  const Case cases[] = {
      {"{" + required + R"(,"rewrite_min_words":3})", kConfigInvalid,
       "invalid config: rewrite_min_words must be within 5..=100"},
      {"{" + required + R"(,"rewrite_min_words":101})", kConfigInvalid,
       "invalid config: rewrite_min_words must be within 5..=100"},
      {R"({"schema_version":1,"device_id":"  \u00a0 ","ui_language":"ru","paused":false,)"
       R"("autostart":true})",
       kConfigInvalid, "invalid config: device_id must not be empty"},
      {"{" + required + R"(,"hotkey":{"binding":{"modifiers":[]}}})", kConfigInvalid,
       "invalid config: hotkey must include at least one modifier"},
      {"\xEF\xBB\xBF{" + required + "}", kConfigParse,
       "failed to parse config: expected value at line 1 column 1"},
      {R"({"schema_version":1,"device_id":"x","ui_language":"ru","autostart":true})",
       kConfigParse, "failed to parse config: missing field `paused`"},
      {"{" + required + R"(,"stt_prompt":")" + "\xC3" + R"("})", kConfigIo,
       "failed to read config: stream did not contain valid UTF-8"},
      {"", kConfigParse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    put(c.text);
    auto r = load_or_create_config_at(path());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    if (!c.message.empty()) {
      EXPECT_EQ(config_error_text(r.error()), c.message);
    }
    EXPECT_EQ(read_file(path()), c.text);
    EXPECT_FALSE(fs::exists(path().parent_path() / "config.json.tmp"));
  }
}

// The program runs on the defaults when config.json does not load; the
// first save (one Pause click) must not wipe the user's address, hotkey and
// prompt with them.
TEST_F(SettingsFile, TheFirstSaveOverAFileThatFailsToLoadKeepsItAside) {
  const std::string cases[] = {
      R"({"schema_version": 6, "device_id": )",                    // cut short
      R"({"schema_version":6,"api_base_url":"https://my.example"})",  // fields missing
      "{\"stt_prompt\":\"\xC3\"}",                                  // not UTF-8
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Each case needs an empty directory, as the kept files are counted below.
    fs::remove_all(path().parent_path());
    put(text);
    ASSERT_FALSE(load_or_create_config_at(path()).has_value());
    // The kept name carries a time in whole seconds, and the clock may pass into the next second
    // during the save. The name may therefore match the time taken here or the one taken
    // afterwards.
    const auto before = std::chrono::system_clock::now();
    AppConfig defaults = default_config();
    // Saving succeeds although the present file does not load; that file is moved to a new name
    // with its bytes unchanged.
    ASSERT_TRUE(save_config_to(path(), defaults).has_value());
    EXPECT_TRUE(load_config_from(path()).has_value());

    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(path().parent_path())) {
      if (e.path().filename().string().starts_with("config.json.broken-")) kept.push_back(e.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), text);
    const std::string name = kept[0].filename().string();
    EXPECT_TRUE(name == broken_config_path(path(), before).filename().string() ||
                name == broken_config_path(path(), std::chrono::system_clock::now()).filename().string())
        << name;

    // Later saves go over a file that loads: nothing more is kept.
    ASSERT_TRUE(save_config_to(path(), defaults).has_value());
    // Two files are config.json and the one kept copy. A second copy or a leftover temporary file
    // would make three.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(path().parent_path())) (void)e, ++files;
    EXPECT_EQ(files, 2u);
  }
}

TEST(BrokenConfigPath, UtcTimeStamp) {
  using namespace std::chrono;
  // The 999 milliseconds are cut off, not rounded up: the stamp ends in 10 seconds, not 11.
  const system_clock::time_point when =
      sys_days{year{2026} / 12 / 7} + hours{8} + minutes{9} + seconds{10} + milliseconds{999};
  EXPECT_EQ(broken_config_path("/d/config.json", when), "/d/config.json.broken-20261207T080910Z");
}

TEST_F(SettingsFile, OnlyAMissingFileIsCreatedFromTheDefaults) {
  // A config.json that cannot be looked at must not be replaced by defaults.
  fs::create_directories(path().parent_path());
  // The link points to itself, so looking it up fails with an error other than "not found". Only
  // "not found" may lead to creating a file.
  fs::create_symlink("config.json", path());  // a loop
  auto r = load_or_create_config_at(path());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, kConfigIo);
  EXPECT_EQ(config_error_text(r.error()),
            "failed to read config: Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(path()));

  write_file(dir_.path() / "file", "not a directory");
  // Here a plain file stands where the directory should be. This too is an error rather than a
  // missing file, and the plain file keeps its text.
  auto under_file = load_or_create_config_at(dir_.path() / "file" / "config.json");
  ASSERT_FALSE(under_file.has_value());
  EXPECT_EQ(config_error_text(under_file.error()), "failed to read config: Not a directory");
  EXPECT_EQ(read_file(dir_.path() / "file"), "not a directory");
}

TEST_F(SettingsFile, LoadingAMissingFileIsAnIoError) {
  // Unlike load_or_create_config_at(), this call reports a missing file instead of creating one.
  auto r = load_config_from(path());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, kConfigIo);
  EXPECT_EQ(config_error_text(r.error()), "failed to read config: No such file or directory");
}

TEST_F(SettingsFile, SavingAnInvalidRecordCreatesNothing) {
  AppConfig c = default_config();
  c.hotkey.binding.modifiers.clear();
  auto r = save_config_to(path(), c);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, kConfigInvalid);
  EXPECT_EQ(config_error_text(r.error()),
            "invalid config: hotkey must include at least one modifier");
  // The record is checked before the disk is touched, so not even the directory appears.
  EXPECT_FALSE(fs::exists(path().parent_path()));
}

TEST_F(SettingsFile, SavingReplacesTheFileWhole) {
  AppConfig c = default_config();
  ASSERT_TRUE(save_config_to(path(), c).has_value());  // creates the directories
  c.stt_prompt = "второй";
  ASSERT_TRUE(save_config_to(path(), c).has_value());
  EXPECT_EQ(read_file(path()), serialize_app_config_file(c));
  // The temporary name is gone after a good save, and the record reads back equal.
  EXPECT_FALSE(fs::exists(path().parent_path() / "config.json.tmp"));
  auto back = load_config_from(path());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c);
}

TEST_F(SettingsFile, FailedSavesLeaveThePreviousFileWhole) {
  AppConfig old_config = default_config();
  ASSERT_TRUE(save_config_to(path(), old_config).has_value());
  const std::string before = read_file(path());
  AppConfig changed = old_config;
  changed.paused = true;

  // The temporary file cannot be written.
  const fs::path tmp = path().parent_path() / "config.json.tmp";
  // A directory under the temporary name makes opening it for writing fail, before config.json is
  // touched. The message says "read" because kConfigIo has one text for failures in both
  // directions.
  fs::create_directory(tmp);
  auto blocked = save_config_to(path(), changed);
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().kind, kConfigIo);
  EXPECT_EQ(config_error_text(blocked.error()), "failed to read config: Is a directory");
  EXPECT_EQ(read_file(path()), before);
  fs::remove(tmp);

  // The rename fails: the target is a non-empty directory.
  const fs::path other = dir_.path() / "other" / "config.json";
  // Writing the temporary file works here, but a file cannot be renamed over a directory. The
  // failed save must then remove its temporary file and leave the directory in place, neither
  // replaced nor moved aside.
  fs::create_directories(other / "keep");
  auto renamed = save_config_to(other, changed);
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().kind, kConfigIo);
  EXPECT_EQ(config_error_text(renamed.error()), "failed to read config: Is a directory");
  EXPECT_FALSE(fs::exists(other.parent_path() / "config.json.tmp"));
  EXPECT_TRUE(fs::exists(other / "keep"));
}

TEST_F(SettingsFile, StartUpLoadUsesTheDataDirectory) {
  // The variable must be set before the first path lookup: config_path() and the calls without a
  // path argument then lead to the same file as path().
  test::EnvVar appdata("APPDATA", dir_.path().string());
  EXPECT_EQ(config_path(), path());
  auto first = load_or_create_config();
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_TRUE(fs::exists(path()));
  first->onboarding_completed = true;
  ASSERT_TRUE(save_config(*first).has_value());
  auto second = load_or_create_config();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, *first);
}

// Start-up falls back to default_config when the file fails to load; a later
// save of that record must not be taken for an old layout at the next start.
TEST(MigrateConfig, TheDefaultsNeedNoMigration) {
  AppConfig c = default_config();
  const AppConfig before = c;
  // migrate_config() changes the record in place and returns whether it did, so both the result
  // and the record are checked.
  EXPECT_FALSE(migrate_config(c));
  EXPECT_EQ(c, before);
}

TEST(MergePerfRtf, CopiesOnlyWhatTheSourceHolds) {
  PerfRtf target;
  target.tiny = 1.2f;
  target.small = 0.8f;
  PerfRtf source;
  source.small = 0.5f;
  source.medium = 2.0f;
  // An unset source field leaves the target alone: tiny keeps 1.2, small goes from 0.8 to 0.5,
  // medium is filled with 2.0, and base, unset on both sides, stays unset.
  merge_perf_rtf(target, source);
  EXPECT_EQ(target.tiny, 1.2f);
  EXPECT_FALSE(target.base);
  EXPECT_EQ(target.small, 0.5f);
  EXPECT_EQ(target.medium, 2.0f);
}

}  // namespace
}  // namespace orlisk
