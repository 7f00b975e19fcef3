// The store commands on a store file of their own, with a running dictation
// engine where a test needs one.
#include "app/commands/store_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_rig.h"
#include "support/text_files.h"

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

// «Очистить» only marked the rows deleted, and only the next stored
// dictation's prune took them out of orlisk.db: with the history turned off
// that never came, and every cleared text stayed readable in the file.
// Clearing takes them out at once and leaves none of their text in the
// freed space: no file of the store's folder holds it any more.
TEST(StoreCommands, ClearedHistoryLeavesNoTextInTheStoreFile) {
  // A short text inside its table page, and one long enough for pages of
  // its own. Their words are markers, searched for one by one: a long text
  // is not stored in one piece.
  std::vector<std::string> markers;
  for (int i = 0; i <= 400; ++i) markers.push_back("тайна" + std::to_string(i) + "я");
  std::string long_text = "начало";
  for (int i = 0; i < 400; ++i) long_text += " " + markers[i];
  const std::vector<std::string> spoken = {"проверка " + markers[400], long_text};
  std::atomic<std::size_t> next{0};
  test::TempDir store_dir;
  auto file_db = Db::open_path(store_dir.path() / "orlisk.db");
  ASSERT_TRUE(file_db);
  CommandRig rig;
  rig.use_store(*file_db);
  rig.start_engine();
  rig.recognizer->answer = [&](auto, auto) {
    return Result<Transcript>(
        Transcript{spoken[next++ % spoken.size()], std::nullopt, TranscriptSource::Cloud});
  };
  // The markers that some file of the store's folder holds.
  auto markers_in_store = [&] {
    std::string bytes;
    for (const auto& file : std::filesystem::directory_iterator(store_dir.path())) {
      bytes += test::read_file(file.path());
    }
    std::vector<std::string> found;
    for (const std::string& m : markers) {
      if (bytes.find(m) != std::string::npos) found.push_back(m);
    }
    return found;
  };

  for (std::size_t i = 0; i < spoken.size(); ++i) rig.dictate();
  ASSERT_EQ(reply(rig, "list_history").size(), spoken.size());
  const std::vector<std::string> stored = markers_in_store();
  ASSERT_GT(stored.size(), markers.size() / 2) << "the search does not find the texts";
  ASSERT_EQ(stored.back(), markers[400]);

  ASSERT_TRUE(rig.call("save_settings", {{"patch", {{"history_enabled", false}}}}));
  EXPECT_EQ(rig.call_text("clear_history"), "null");
  // With the history off the next dictation stores nothing and prunes nothing.
  EXPECT_EQ(rig.dictate(), "Проверка " + markers[400] + ".");
  EXPECT_EQ(reply(rig, "list_history"), json::array());
  EXPECT_EQ(markers_in_store(), std::vector<std::string>{})
      << "cleared texts are still in the store's file";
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

// A change stored while the dictionary cannot be read back leaves the
// engine with the pairs it had, not with an empty dictionary.
TEST(StoreCommands, AFailedReReadKeepsTheEnginesPairs) {
  test::TempDir dir;
  auto file_db = Db::open_path(dir.path() / "orlisk.db");
  ASSERT_TRUE(file_db);
  CommandRig rig;
  rig.use_store(*file_db);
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

// A snippet body or a replacement with ESC, BEL, NUL or C1 characters was
// stored and later typed into the user's window. Every field a page writes
// for dictation refuses them, naming the field as the page labels it; line
// feeds and tabs stay allowed. An import is refused whole, naming the
// record as well.
TEST(StoreCommands, ControlCharactersAreRefusedNamingTheField) {
  CommandRig rig;
  // The page's error line: the record (imports only), then the field.
  auto refusal = [](const std::string& field, const std::string& record = {}) {
    std::string out = "ERR:";
    out += record;
    out += "Поле «";
    out += field;
    out += "» содержит управляющие символы (допустимы только перевод строки и табуляция)";
    return out;
  };
  json bad_profile = profile("", "telegram");
  bad_profile["name"] = "Мой\x1b[2J";
  json bad_match = profile("", "tele\x07gram");
  json backup = reply(rig, "export_backup");
  backup["snippets"] = {{{"id", ""}, {"name", "ok"}, {"body", "ok"}, {"updated_at", 0}},
                        {{"id", ""}, {"name", "sig"}, {"body", "a\xc2\x9b" "b"}, {"updated_at", 0}}};
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"upsert_snippet", {{"name", "под\x1bпись"}, {"body", "x"}}, refusal("Имя")},
      {"upsert_snippet", {{"name", "подпись"}, {"body", std::string("a\0b", 3)}}, refusal("Текст шаблона")},
      {"upsert_replacement", {{"heard", "ги\x07тхаб"}, {"replacement", "GitHub"}}, refusal("слышится")},
      {"upsert_replacement", {{"heard", "гитхаб"}, {"replacement", "Git\xc2\x85Hub"}}, refusal("писать")},
      {"upsert_profile", {{"profile", bad_profile}}, refusal("Название")},
      {"upsert_profile", {{"profile", bad_match}}, refusal("Идентификатор приложения")},
      {"import_replacements",
       {{"items", {{{"id", ""}, {"heard", "a"}, {"replacement", "b"}},
                   {{"id", ""}, {"heard", "c"}, {"replacement", "d\x1b"}}}}},
       refusal("писать", "Замена 2: ")},
      {"import_backup", {{"backup", backup}}, refusal("Текст шаблона", "Сниппет 2: ")},
  };
  const json before = reply(rig, "export_backup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(rig.call_text(c.command, c.args), c.error);
  }
  EXPECT_EQ(reply(rig, "export_backup"), before);  // nothing of it was stored

  // Line feeds and tabs are text.
  json stored = reply(rig, "upsert_snippet", {{"name", "адрес"}, {"body", "ул. Ленина\n\tд. 1"}});
  EXPECT_EQ(stored["body"], "ул. Ленина\n\tд. 1");
}

// Page script can send any size: a million rows once took 39 s and 2.7 GB
// that were never given back. The imports refuse more rows than a
// dictionary holds, or more text than the dictionary page accepts as a
// file, with the page's own words; up to the caps they go through.
TEST(StoreCommands, ImportsPastTheirCapsAreRefusedWhole) {
  CommandRig rig;
  auto rows = [](std::size_t n) {
    json items = json::array();
    for (std::size_t i = 0; i < n; ++i) {
      items.push_back({{"id", ""}, {"heard", std::string("w").append(std::to_string(i))}, {"replacement", "x"}});
    }
    return items;
  };
  json huge = json::array({{{"id", ""}, {"heard", "a"}, {"replacement", std::string(5u << 20, 'x')}}});
  json backup = reply(rig, "export_backup");
  backup["replacements"] = rows(100001);
  const std::size_t before = reply(rig, "list_replacements").size();
  EXPECT_EQ(rig.call_text("import_replacements", {{"items", rows(100001)}}),
            "ERR:больше 100 000 замен — это не похоже на словарь.");
  EXPECT_EQ(rig.call_text("import_replacements", {{"items", huge}}),
            "ERR:файл больше 5 МБ — это не похоже на словарь.");
  EXPECT_EQ(rig.call_text("import_backup", {{"backup", backup}}),
            "ERR:больше 100 000 записей — это не похоже на резервную копию.");
  EXPECT_EQ(reply(rig, "list_replacements").size(), before);

  EXPECT_EQ(rig.call_text("import_replacements", {{"items", rows(100000)}}), "null");
  EXPECT_EQ(reply(rig, "list_replacements").size(), before + 100000);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The process's address space in use (VmSize), in bytes.
std::size_t virtual_size_bytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Imports the largest dictionary the caps let through in a process whose
// address space is capped just above what it holds once the page's message
// is read; exits with 0 when the import answered its out-of-memory error.
// (The rig is never destroyed: its keyring clean-up needs memory too.)
[[noreturn]] void import_with_capped_memory() {
  try {
    auto* rig = new CommandRig;
    json items = json::array();
    for (std::size_t i = 0; i < 100000; ++i) {
      items.push_back({{"id", ""}, {"heard", "w" + std::to_string(i)}, {"replacement", "x"}});
    }
    const shell::CommandCall call{"import_replacements", {{"items", std::move(items)}}, std::nullopt,
                                  "settings", "orlisk://app", rig->program->app, {}};
    rlimit cap{};
    ::getrlimit(RLIMIT_AS, &cap);
    cap.rlim_cur = static_cast<rlim_t>(virtual_size_bytes() + (16u << 20));
    ::setrlimit(RLIMIT_AS, &cap);
    const std::optional<shell::CommandResult> answer = run_command_here(*rig->program, call);
    std::_Exit(answer && !*answer &&
                       answer->error() == "command import_replacements ran out of memory"
                   ? 0
                   : 1);
  } catch (...) {
    std::_Exit(2);
  }
}
#endif

// A body that cannot get the memory it needs answers an error and leaves
// the program running. The sanitizers reserve and map their own memory and
// end the process on an allocation failure instead, so there the test has
// nothing to check.
TEST(StoreCommands, AnImportWithoutTheMemoryItNeedsAnswersAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers end the process on an allocation failure";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(import_with_capped_memory(), ::testing::ExitedWithCode(0), "");
#endif
}

std::vector<std::string> profile_ids(CommandRig& rig) {
  std::vector<std::string> ids;
  for (const json& p : reply(rig, "list_profiles")) ids.push_back(p["id"]);
  return ids;
}

// Storing the id of a deleted profile, from a page that still shows it or
// from an older backup that still holds it, does not bring the profile back.
// The user's deletion stands: the call succeeds, the profile stays deleted.
TEST(StoreCommands, ADeletedProfileStaysDeleted) {
  CommandRig rig;
  json old_backup = reply(rig, "export_backup");
  old_backup["profiles"] = {profile("p1", "code"), profile("p2", "vim")};
  ASSERT_EQ(rig.call_text("import_backup", {{"backup", old_backup}}), "null");
  ASSERT_EQ(rig.call_text("delete_profile", {{"id", "p1"}}), "null");
  const std::vector<std::string> after_delete = profile_ids(rig);
  ASSERT_EQ(std::count(after_delete.begin(), after_delete.end(), "p1"), 0);

  // A page that still shows it saves it: answered as stored, yet not back.
  json saved = reply(rig, "upsert_profile", {{"profile", profile("p1", "Codium")}});
  EXPECT_EQ(saved["id"], "p1");
  EXPECT_EQ(saved["app_match"], "codium");
  EXPECT_EQ(profile_ids(rig), after_delete);
  // The older backup that still holds it is imported.
  EXPECT_EQ(rig.call_text("import_backup", {{"backup", old_backup}}), "null");
  EXPECT_EQ(profile_ids(rig), after_delete);
}

// The blank-name refusal of upsert_snippet holds for a backup too (a
// snippet nobody can speak): the whole import is refused and nothing of it
// is stored.
TEST(StoreCommands, ABackupWithABlankSnippetNameIsRefused) {
  CommandRig rig;
  json backup = reply(rig, "export_backup");
  backup["profiles"] = {profile("p1", "code")};
  for (const char* name : {"", " \t", "\u00a0"}) {
    SCOPED_TRACE(json(name).dump());
    backup["snippets"] = {{{"id", ""}, {"name", "ok"}, {"body", "b"}, {"updated_at", 0}},
                          {{"id", ""}, {"name", name}, {"body", "b"}, {"updated_at", 0}}};
    EXPECT_EQ(rig.call_text("import_backup", {{"backup", backup}}),
              "ERR:Имя сниппета не должно быть пустым");
    EXPECT_EQ(reply(rig, "list_snippets"), json::array());
    const std::vector<std::string> ids = profile_ids(rig);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "p1"), 0);
  }
}

}  // namespace
}  // namespace orlisk
