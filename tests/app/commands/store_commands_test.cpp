// The store commands on a store file of their own, with a running dictation
// engine where a test needs one.
#include "app/commands/store_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "command_rig.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;

json reply(CommandRig& rig, const std::string& cmd, const json& args = json::object()) {
  auto r = rig.call(cmd, args);
  EXPECT_TRUE(r) << cmd << ": " << r.error();
  return r ? json::parse(r->text()) : json();
}

json profile(std::string id, std::string app_match, bool builtin = false) {
  return {{"id", id},         {"name", "Мой"},          {"app_match", app_match},
          {"auto_punctuation", true}, {"trailing_period", false}, {"manual_punctuation", false},
          {"rewrite_style", "casual"}, {"rewrite_enabled", nullptr}, {"is_builtin", builtin}};
}

TEST(StoreCommands, ProfileRules) {
  CommandRig rig;
  struct Case {
    json profile;
    std::string error;  // empty: stored
  };
  const std::vector<Case> refused = {
      {profile("", "  "), "Идентификатор приложения не должен быть пустым"},
      {profile("", "C:\\Apps\\Telegram.exe"),
       "Идентификатор приложения не должен содержать пути или слэши"},
      {profile("", "/usr/bin/telegram"),
       "Идентификатор приложения не должен содержать пути или слэши"},
      {profile("default", "telegram"), "Встроенный профиль нельзя изменить"},
  };
  const std::size_t before = reply(rig, "list_profiles").size();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.profile.dump());
    EXPECT_EQ(rig.call_text("upsert_profile", {{"profile", c.profile}}), "ERR:" + c.error);
  }
  EXPECT_EQ(reply(rig, "list_profiles").size(), before);

  // A blank id gets a new UUIDv7; app_match is trimmed and lower-cased;
  // is_builtin from the page is stored as false.
  json made = reply(rig, "upsert_profile", {{"profile", profile(" ", "  TeleGram.EXE ", true)}});
  std::string id = made["id"];
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '7');
  EXPECT_EQ(made["app_match"], "telegram.exe");
  EXPECT_EQ(made["is_builtin"], false);
  EXPECT_EQ(reply(rig, "list_profiles").size(), before + 1);
  // A sent id is used exactly as sent.
  EXPECT_EQ(reply(rig, "upsert_profile", {{"profile", profile("mine 1", "код")}})["id"], "mine 1");

  EXPECT_EQ(rig.call_text("delete_profile", {{"id", "default"}}),
            "ERR:Встроенный профиль нельзя удалить");
  EXPECT_EQ(rig.call_text("delete_profile", {{"id", "no such profile"}}), "null");
  EXPECT_EQ(rig.call_text("delete_profile", {{"id", id}}), "null");
  EXPECT_EQ(reply(rig, "list_profiles").size(), before + 1);
}

TEST(StoreCommands, SnippetsAndTheirNames) {
  CommandRig rig;
  EXPECT_EQ(rig.call_text("upsert_snippet", {{"name", " \t"}, {"body", "x"}}),
            "ERR:Имя сниппета не должно быть пустым");
  EXPECT_EQ(rig.call_text("upsert_snippet", {{"name", ""}, {"body", "x"}}),
            "ERR:Имя сниппета не должно быть пустым");
  EXPECT_EQ(reply(rig, "list_snippets"), json::array());
  json first = reply(rig, "upsert_snippet", {{"name", "Sig"}, {"body", "one"}});
  json second = reply(rig, "upsert_snippet", {{"name", "SIG"}, {"body", "two"}});
  EXPECT_EQ(first["id"], second["id"]);
  EXPECT_EQ(second["name"], "SIG");  // the reply carries the name as sent
  json list = reply(rig, "list_snippets");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Sig");
  EXPECT_EQ(list[0]["body"], "two");
}

TEST(StoreCommands, HistoryListsAtMostTwoHundredNewestFirst) {
  CommandRig rig;
  for (int i = 0; i < 205; ++i) {
    ASSERT_TRUE(rig.db->insert_history("entry " + std::to_string(i), "local", std::nullopt, true));
  }
  json list = reply(rig, "list_history");
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(list[0]["text"], "entry 204");
  EXPECT_EQ(rig.call_text("clear_history"), "null");
  EXPECT_EQ(reply(rig, "list_history"), json::array());
}

TEST(StoreCommands, ADictionaryChangeReachesTheNextDictation) {
  CommandRig rig;
  rig.start_engine("кубер");
  EXPECT_EQ(rig.call_text("upsert_replacement", {{"heard", " "}, {"replacement", "x"}}),
            "ERR:«слышится» и «писать» не должны быть пустыми");
  EXPECT_EQ(rig.dictate(), "Кубер.");
  json stored = reply(rig, "upsert_replacement", {{"heard", "  кубер "}, {"replacement", " Kubernetes\n"}});
  EXPECT_EQ(stored["heard"], "кубер");
  EXPECT_EQ(stored["replacement"], "Kubernetes");
  EXPECT_EQ(stored["is_demo"], false);
  EXPECT_EQ(rig.dictate(), "Kubernetes.");

  EXPECT_EQ(rig.call_text("delete_replacement", {{"id", stored["id"]}}), "null");
  EXPECT_EQ(rig.dictate(), "Кубер.");

  // An import reloads the pairs as well; an empty one still succeeds.
  EXPECT_EQ(rig.call_text("import_replacements",
                          {{"items", {{{"id", ""}, {"heard", "кубер"}, {"replacement", "K8s"}}}}}),
            "null");
  EXPECT_EQ(rig.dictate(), "K8s.");
  EXPECT_EQ(rig.call_text("import_replacements", {{"items", json::array()}}), "null");
  EXPECT_EQ(rig.dictate(), "K8s.");
  // Without an id a new entry each time.
  std::size_t count = reply(rig, "list_replacements").size();
  reply(rig, "upsert_replacement", {{"heard", "a"}, {"replacement", "b"}});
  reply(rig, "upsert_replacement", {{"id", nullptr}, {"heard", "a"}, {"replacement", "b"}});
  EXPECT_EQ(reply(rig, "list_replacements").size(), count + 2);
}

// Regression: a change stored while the dictionary could not be read back
// used to leave the engine with an empty dictionary.
TEST(StoreCommands, AFailedReReadKeepsTheEnginesPairs) {
  test::TempDir dir;
  auto file_db = Db::open_path(dir.path() / "orlisk.db");
  ASSERT_TRUE(file_db);
  CommandRig rig;
  {
    std::lock_guard lock(rig.shell->state->mu);
    rig.shell->state->db = *file_db;
  }
  rig.db = *file_db;
  rig.start_engine("гитхаб");
  ASSERT_TRUE(rig.call("upsert_replacement", {{"heard", "гитхаб"}, {"replacement", "GitHub"}}));
  // A row that cannot be read makes every listing fail from now on.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "orlisk.db").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "INSERT INTO replacements (id, heard, replacement, is_demo, updated_at, "
                         "deleted, schema_version) VALUES ('bad', 'x', 'y', 'not a flag', 1, 0, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_EQ(rig.call_text("list_replacements"), "ERR:failed to list replacements");
  // The change is stored, the re-read fails, the engine keeps what it had.
  EXPECT_EQ(rig.call("upsert_replacement", {{"heard", "мир"}, {"replacement", "world"}}).has_value(),
            true);
  EXPECT_EQ(rig.dictate(), "GitHub.");
}

TEST(StoreCommands, BackupExportAndImport) {
  CommandRig rig;
  json backup = reply(rig, "export_backup");
  EXPECT_EQ(backup["device_id"], rig.live_config().device_id);
  backup["snippets"] = {{{"id", ""}, {"name", "sig"}, {"body", "b"}, {"updated_at", 0}}};
  backup["profiles"] = {profile("p1", "code")};
  backup["replacements"] = {{{"id", "r1"}, {"heard", "h"}, {"replacement", "r"}}};
  EXPECT_EQ(rig.call_text("import_backup", {{"backup", backup}}), "null");
  EXPECT_EQ(reply(rig, "list_snippets").size(), 1u);
  EXPECT_EQ(reply(rig, "export_backup")["replacements"].size(),
            reply(rig, "list_replacements").size());
}

}  // namespace
}  // namespace orlisk
