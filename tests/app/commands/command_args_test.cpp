// The argument readers of every command: what each type accepts, the exact
// argument error, and that a body never runs on a bad argument.
#include <gtest/gtest.h>

#include <set>

#include "app/commands/command_args.h"
#include "app/commands/command_table.h"
#include "app/startup/permissions.h"
#include "command_rig.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;

// Builds the full text for an absent key. For open_url and url it reads "invalid args `url` for
// command `open_url`: command open_url missing required key url".
std::string missing(const std::string& cmd, const std::string& key) {
  return "invalid args `" + key + "` for command `" + cmd + "`: command " + cmd +
         " missing required key " + key;
}

// Shares the prefix of missing() but ends in the reason the value was refused, so a test can tell
// an absent key from one with a bad value.
std::string bad(const std::string& cmd, const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + cmd + "`: " + reason;
}

// The table is the one list: the access list admits exactly its commands,
// each name once.
TEST(CommandArgs, TheAccessListTakesEveryCommandOfTheTableOnce) {
  // Collected in table order and compared as a sequence, so app_command_names must keep that order
  // too, not just the same names.
  std::vector<std::string_view> names;
  for (const CommandEntry& e : command_table()) names.push_back(e.name);
  EXPECT_EQ(app_command_names(), names);
  // With an empty table the comparisons and loops around this line would pass without checking
  // anything.
  EXPECT_FALSE(names.empty());
  // A set drops repeats, so a name listed twice would make it smaller than the vector.
  std::set<std::string_view> once(names.begin(), names.end());
  EXPECT_EQ(once.size(), names.size());
  const shell::AccessList acl = build_access_list();
  for (std::string_view name : names) EXPECT_TRUE(acl.allows(name, "settings", true)) << name;
}

// Each row reads its declared arguments: called with none, it names the
// first required one as missing.
TEST(CommandArgs, EveryRowReadsItsDeclaredFirstArgument) {
  CommandRig rig;
  for (const CommandEntry& sig : command_table()) {
    // An optional text may be absent without an error, so the search passes over it. For
    // upsert_replacement the optional id is skipped and heard is the key to be named.
    auto required = std::find_if(sig.args.begin(), sig.args.end(), [](const ArgSpec& a) {
      return a.type != ArgType::kOptionalText;
    });
    // A row without a required argument would get past its readers and run its body, so it is not
    // called here.
    if (required == sig.args.end()) continue;
    SCOPED_TRACE(sig.name);
    // call_text puts "ERR:" before the error of a refused command. rig.call, used by the next
    // test, returns the bare error instead.
    EXPECT_EQ(rig.call_text(std::string(sig.name), json::object()),
              "ERR:" + missing(std::string(sig.name), std::string(required->key)));
  }
}

// Every command with arguments: missing, null and a wrong type, each
// refused with the first argument's error before the body runs.
TEST(CommandArgs, MissingNullAndWrongTypedArgumentsOfEveryCommand) {
  struct Case {
    std::string cmd;
    json args;
    std::string error;
  };
  // These two reasons recur in many rows. A null is a value of the wrong type here, not an absent
  // key, so it gets its own text.
  const std::string str5 = "invalid type: integer `5`, expected a string";
  const std::string strnull = "invalid type: null, expected a string";
  // Errors follow the order in which a command reads its arguments, not the order in the JSON:
  // with name and body both 5, upsert_snippet reports name. A fault deep inside a record is still
  // reported under the outer argument, as rewrite_min_words is under patch. Nothing is converted:
  // "7" is no number, and neither "true" nor 1 is a boolean. Nested braces of key and value pairs
  // build a JSON object, so rows that need a list spell out json::array.
  const std::vector<Case> cases = {
      {"save_settings", json::object(), missing("save_settings", "patch")},
      {"save_settings", {{"patch", nullptr}},
       bad("save_settings", "patch", "invalid type: null, expected struct ConfigPatch")},
      {"save_settings", {{"patch", "x"}},
       bad("save_settings", "patch", "invalid type: string \"x\", expected struct ConfigPatch")},
      {"save_settings", {{"patch", {{"rewrite_min_words", "7"}}}},
       bad("save_settings", "patch", "invalid type: string \"7\", expected u16")},
      {"model_status_for", json::object(), missing("model_status_for", "size")},
      {"model_status_for", {{"size", nullptr}},
       bad("model_status_for", "size", "invalid type: null, expected enum SttModelSize")},
      {"model_status_for", {{"size", "Tiny"}},
       bad("model_status_for", "size",
           "unknown variant `Tiny`, expected one of `tiny`, `base`, `small`, `medium`")},
      {"model_status_for", {{"size", "large"}},
       bad("model_status_for", "size",
           "unknown variant `large`, expected one of `tiny`, `base`, `small`, `medium`")},
      {"upsert_replacement", {{"replacement", "b"}}, missing("upsert_replacement", "heard")},
      {"upsert_replacement", {{"heard", nullptr}, {"replacement", "b"}},
       bad("upsert_replacement", "heard", strnull)},
      {"upsert_replacement", {{"id", 5}, {"heard", "a"}, {"replacement", "b"}},
       bad("upsert_replacement", "id", str5)},
      // Two bad arguments: only the first in reading order is reported.
      {"upsert_replacement", {{"replacement", 5}}, missing("upsert_replacement", "heard")},
      {"upsert_replacement", {{"heard", "a"}}, missing("upsert_replacement", "replacement")},
      {"delete_replacement", json::object(), missing("delete_replacement", "id")},
      {"delete_replacement", {{"id", nullptr}}, bad("delete_replacement", "id", strnull)},
      {"import_replacements", json::object(), missing("import_replacements", "items")},
      {"import_replacements", {{"items", nullptr}},
       bad("import_replacements", "items", "invalid type: null, expected a sequence")},
      {"import_replacements", {{"items", {{"id", "x"}}}},
       bad("import_replacements", "items", "invalid type: map, expected a sequence")},
      {"import_replacements", {{"items", json::array({"x"})}},
       bad("import_replacements", "items", "invalid type: string \"x\", expected struct Replacement")},
      {"import_replacements", {{"items", json::array({json{{"id", "1"}, {"heard", "a"}}})}},
       bad("import_replacements", "items", "missing field `replacement`")},
      {"upsert_profile", json::object(), missing("upsert_profile", "profile")},
      {"upsert_profile", {{"profile", nullptr}},
       bad("upsert_profile", "profile", "invalid type: null, expected struct AppProfile")},
      {"upsert_profile", {{"profile", {{"id", ""}, {"name", "n"}}}},
       bad("upsert_profile", "profile", "missing field `app_match`")},
      {"delete_profile", json::object(), missing("delete_profile", "id")},
      {"delete_profile", {{"id", true}},
       bad("delete_profile", "id", "invalid type: boolean `true`, expected a string")},
      {"set_cloud_credentials", {{"model", "m"}}, missing("set_cloud_credentials", "url")},
      {"set_cloud_credentials", {{"url", 1}, {"model", nullptr}},
       bad("set_cloud_credentials", "url", "invalid type: integer `1`, expected a string")},
      {"set_cloud_credentials", {{"url", ""}, {"model", nullptr}},
       bad("set_cloud_credentials", "model", strnull)},
      {"set_cloud_credentials", {{"url", ""}, {"model", ""}, {"token", 5}},
       bad("set_cloud_credentials", "token", str5)},
      {"open_url", json::object(), missing("open_url", "url")},
      {"open_url", {{"url", nullptr}}, bad("open_url", "url", strnull)},
      {"set_paused", json::object(), missing("set_paused", "paused")},
      {"set_paused", {{"paused", nullptr}},
       bad("set_paused", "paused", "invalid type: null, expected a boolean")},
      {"set_paused", {{"paused", "true"}},
       bad("set_paused", "paused", "invalid type: string \"true\", expected a boolean")},
      {"set_hotkey_capture", json::object(), missing("set_hotkey_capture", "active")},
      {"set_hotkey_capture", {{"active", 1}},
       bad("set_hotkey_capture", "active", "invalid type: integer `1`, expected a boolean")},
      {"upsert_snippet", {{"body", "b"}}, missing("upsert_snippet", "name")},
      {"upsert_snippet", {{"name", "n"}, {"body", nullptr}}, bad("upsert_snippet", "body", strnull)},
      {"upsert_snippet", {{"name", 5}, {"body", 5}}, bad("upsert_snippet", "name", str5)},
      {"delete_snippet", json::object(), missing("delete_snippet", "id")},
      {"delete_snippet", {{"id", json::array()}},
       bad("delete_snippet", "id", "invalid type: sequence, expected a string")},
      {"import_backup", json::object(), missing("import_backup", "backup")},
      {"import_backup", {{"backup", nullptr}},
       bad("import_backup", "backup", "invalid type: null, expected struct BackupData")},
      {"import_backup", {{"backup", {{"format_version", 1}}}},
       bad("import_backup", "backup", "missing field `device_id`")},
      // Arguments that are not an object: every key is absent.
      {"set_paused", json::array({true}), missing("set_paused", "paused")},
      {"delete_snippet", "id", missing("delete_snippet", "id")},
  };
  // One rig serves all the rows, so a change made by any of them would still be there for the
  // checks after the loop.
  CommandRig rig;
  const std::string before = rig.call_text("list_replacements");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd + " " + c.args.dump());
    shell::CommandResult r = rig.call(c.cmd, c.args);
    // The streamed text is evaluated only if the assertion fails, which is just when r holds a
    // value to read. ASSERT also ends the test before r.error() is read from a success.
    ASSERT_FALSE(r.has_value()) << r->text();
    EXPECT_EQ(r.error(), c.error);
  }
  // No body ran: the store and the settings are as they were.
  EXPECT_EQ(rig.call_text("list_replacements"), before);
  EXPECT_FALSE(std::filesystem::exists(rig.config_file().string() + ".tmp"));
}

TEST(CommandArgs, BytesPayloadIsRefusedForEveryKeyButCommandsWithoutArgumentsRun) {
  // The third argument marks the call as carrying bytes. Null arguments alone would make the key
  // missing, so the text expected below shows that the bytes flag is looked at first.
  ArgReader paused("set_paused", nullptr, true);
  (void)paused.boolean("paused");
  EXPECT_EQ(*paused.error(),
            "invalid args `paused` for command `set_paused`: command set_paused expected a value "
            "for key paused but the IPC call used a bytes payload");
  // An optional text would accept an absent key, yet with a bytes payload even this read fails.
  // The error stays in the reader, which then converts to false.
  ArgReader optional("upsert_replacement", nullptr, true);
  (void)optional.optional_text("id");
  EXPECT_FALSE(optional);

  CommandRig rig;
  // This command reads no arguments, so no reader ever meets the bytes and the call succeeds
  // despite them.
  shell::CommandCall call = test::make_call("get_onboarding_status", nullptr);
  call.bytes = std::string("\x01\x02", 2);
  auto r = run_command_here(*rig.program, call);
  // There are two layers to check: r itself and the command result inside it. Only when both hold
  // a value may the text be read.
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->text(), R"({"completed":false})");
}

TEST(CommandArgs, OptionalTextAbsentOrNullIsNoValueAndExtraKeysAreIgnored) {
  // The first object leaves id out and the second sets it to null; both must read as no value. The
  // second also carries keys the command never reads, with a number, a string and a list as
  // values.
  for (const json& args : {json{{"heard", "a"}, {"replacement", "b"}},
                           json{{"id", nullptr}, {"heard", "a"}, {"replacement", "b"},
                                {"state", 1}, {"app", "x"}, {"other", {1, 2}}}}) {
    SCOPED_TRACE(args.dump());
    ArgReader a("upsert_replacement", args);
    EXPECT_EQ(a.optional_text("id"), std::nullopt);
    EXPECT_EQ(a.text("heard"), "a");
    EXPECT_EQ(a.text("replacement"), "b");
    // The reader converts to true only if none of the reads before it failed, so this one check
    // covers all three.
    EXPECT_TRUE(a);
  }
  // The JSON value is the lower-case name. The table above shows that "Tiny" with a capital is
  // refused, so the match is exact.
  ArgReader sized("model_status_for", json{{"size", "medium"}});
  EXPECT_EQ(sized.size("size"), SttModelSize::Medium);
  EXPECT_TRUE(sized);
}

TEST(CommandArgs, CommandsWithoutArgumentsIgnoreWhatTheyAreSent) {
  CommandRig rig;
  // json() is null, and 5 and "text" are not objects either. A command that needs a key would
  // report it missing for these, but here nothing is read, so every form gives the same reply.
  for (const json& args : {json::object(), json{{"x", 1}}, json(5), json("text"), json()}) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(rig.call_text("get_onboarding_status", args), R"({"completed":false})");
  }
}

TEST(CommandArgs, RecordsReadFromTheirArrayForm) {
  // The inner braces hold plain values, not pairs, so json builds an array from them. A record in
  // this form is read by position: the third element becomes app_match and the seventh
  // rewrite_style. The null in eighth place is accepted for its field, so null is not refused
  // everywhere inside a record.
  ArgReader a("upsert_profile",
              json{{"profile", {"", "Почта", "thunderbird", true, false, false, "business", nullptr,
                                false}}});
  AppProfile p = a.profile("profile");
  // The error is dereferenced only when the assertion fails, and then the reader has one. Stopping
  // here keeps the checks below from judging a profile that was not read.
  ASSERT_TRUE(a) << *a.error();
  EXPECT_EQ(p.app_match, "thunderbird");
  EXPECT_EQ(p.rewrite_style, RewriteStyle::Business);
}

}  // namespace
}  // namespace orlisk
