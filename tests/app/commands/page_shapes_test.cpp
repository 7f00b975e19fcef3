// The arguments exactly as the pages send them, read by the real command
// rows: a new profile from the form, a listed record sent back unchanged
// (profile edit, dictionary export then import), the hotkey bindings the
// control tab saves and the onboarding wizard's patches. A page and the
// native side that drift apart in a key name or a value's shape fail here.
#include <gtest/gtest.h>

#include "command_rig.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;

json reply_of(CommandRig& rig, const std::string& name, const json& args = json::object()) {
  std::string text = rig.call_text(name, args);
  EXPECT_FALSE(text.starts_with("ERR:")) << name << " " << args.dump() << ": " << text;
  return text.starts_with("ERR:") ? json() : json::parse(text);
}

TEST(PageShapes, SettingsPatchesOfTheControlTabAndTheWizard) {
  CommandRig rig;
  const std::vector<json> patches = {
      // Presets and a captured combination of the control tab.
      {{"hotkey_binding", {{"modifiers", {"ctrl", "meta"}}}}},
      {{"hotkey_binding", {{"modifiers", {"alt"}}, {"side", "right"}}}},
      {{"hotkey_binding", {{"modifiers", {"ctrl", "shift"}}, {"key", "F4"}}}},
      {{"hotkey_binding", {{"modifiers", {"ctrl", "alt"}}, {"key", "SPACE"}}}},
      {{"toggle_enabled", false}},
      // The wizard's mode choices, then its model.
      {{"quality_mode", true}, {"strict_offline", false}},
      {{"strict_offline", true}, {"quality_mode", false}},
      {{"stt_model", "tiny"}},
      // Recognition and pipeline tabs.
      {{"strict_offline", true}, {"stt_model", "tiny"}},
      {{"streaming_enabled", true}},
      {{"stt_prompt", "багаж, трансфер"}},
      {{"remove_fillers", false}, {"restore_yo", false}},
      {{"rewrite_min_words", 12}},
  };
  for (const json& patch : patches) {
    SCOPED_TRACE(patch.dump());
    json reply = reply_of(rig, "save_settings", {{"patch", patch}});
    // What the views read back from the reply.
    EXPECT_TRUE(reply["config"]["hotkey"]["binding"]["modifiers"].is_array());
    EXPECT_TRUE(reply["config"]["stt"]["model"].is_string());
    EXPECT_TRUE(reply["perf_threads"].is_number_unsigned());
    EXPECT_TRUE(reply["models_dir"].is_string());
  }
  json config = reply_of(rig, "get_settings")["config"];
  EXPECT_EQ(config["rewrite_min_words"], 12);
  EXPECT_EQ(config["stt_prompt"], "багаж, трансфер");
}

TEST(PageShapes, ProfileFormAndAListedProfileSentBack) {
  CommandRig rig;
  // The profile form's blank record with a name and program filled in.
  json fresh = {{"id", ""},           {"name", "Код"},           {"app_match", "Code"},
                {"auto_punctuation", true}, {"trailing_period", false},
                {"manual_punctuation", false}, {"rewrite_style", "casual"},
                {"rewrite_enabled", nullptr},  {"is_builtin", false}};
  json saved = reply_of(rig, "upsert_profile", {{"profile", fresh}});
  ASSERT_TRUE(saved["id"].is_string());
  EXPECT_FALSE(saved["id"].get<std::string>().empty());

  // Editing starts from the listed record as it came (without
  // rewrite_enabled when it inherits) and sends it back with one change.
  json listed;
  for (const json& p : reply_of(rig, "list_profiles")) {
    if (p["id"] == saved["id"]) listed = p;
  }
  ASSERT_TRUE(listed.is_object());
  listed["rewrite_style"] = "business";
  listed["rewrite_enabled"] = false;
  json edited = reply_of(rig, "upsert_profile", {{"profile", listed}});
  EXPECT_EQ(edited["id"], saved["id"]);
  EXPECT_EQ(edited["rewrite_style"], "business");
}

TEST(PageShapes, DictionaryExportedListImportsBackAndEditsById) {
  CommandRig rig;
  json added = reply_of(rig, "upsert_replacement",
                        {{"id", nullptr}, {"heard", "кубер"}, {"replacement", "Kubernetes"}});
  json edited = reply_of(rig, "upsert_replacement",
                         {{"id", added["id"]}, {"heard", "кубер"}, {"replacement", "K8s"}});
  EXPECT_EQ(edited["id"], added["id"]);

  // The export file is the list as it came; importing it reads every record.
  json exported = reply_of(rig, "list_replacements");
  ASSERT_TRUE(exported.is_array());
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(rig.call_text("import_replacements", {{"items", exported}}), "null");
  EXPECT_EQ(rig.call_text("delete_replacement", {{"id", added["id"]}}), "null");
}

TEST(PageShapes, EndpointFormSnippetsAndTheCaptureSwitch) {
  CommandRig rig;
  json status = reply_of(rig, "set_cloud_credentials",
                         {{"url", "http://127.0.0.1:9/v1"}, {"model", ""}, {"token", nullptr}});
  EXPECT_EQ(status["url"], "http://127.0.0.1:9");  // kept without its "/v1"
  EXPECT_EQ(status["model"], "whisper-1");
  EXPECT_TRUE(status["token_set"].is_boolean());

  json snippet = reply_of(rig, "upsert_snippet", {{"name", "sign"}, {"body", "С уважением, {date}"}});
  EXPECT_EQ(rig.call_text("delete_snippet", {{"id", snippet["id"]}}), "null");

  EXPECT_EQ(rig.call_text("set_hotkey_capture", {{"active", true}}), "null");
  EXPECT_EQ(rig.call_text("set_hotkey_capture", {{"active", false}}), "null");
}

}  // namespace
}  // namespace orlisk
