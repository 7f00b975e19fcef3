// The settings commands on a real config.json in a private data directory,
// with a router and a running dictation engine whose hook records bindings.
#include "app/commands/settings_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/dictation/pause_flag.h"
#include "app/shell/autostart.h"
#include "command_rig.h"
#include "core/bindings.h"
#include "core/settings_file.h"
#include "support/text_files.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;
using test::read_file;

// Runs the settings commands through a CommandRig and compares the places where a setting lives:
// config.json, the live config, the router and the bindings handed to the hook. A refused or
// failed save must leave them as they were, and a successful one must show in them. Tests that
// look at hook bindings call start_engine first. Where it matters whether a command wrote the
// file, write_file first replaces its whole content with a marker, or the file is removed, so that
// new content proves the write.
void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

TEST(SettingsCommands, ARefusedPatchAppliesNothingAndLeavesTheFileByteIdentical) {
  struct Case {
    json patch;
    std::string error;
  };
  // Some cases pair a bad field with good ones: rewrite_min_words 3 is below the minimum of 5, and
  // the valid stt_model "tiny" beside it must not get through. A patch applied field by field
  // would show up as a changed model. The labels also have a fixed order: modifiers sent as alt,
  // ctrl are reported as Ctrl+Alt.
  const std::vector<Case> cases = {
      {{{"hotkey_binding", {{"modifiers", {"alt"}}, {"key", "TAB"}}}, {"rewrite_min_words", 30},
        {"stt_model", "tiny"}},
       "Сочетание «Alt+Tab» зарезервировано системой — выберите другое."},
      {{{"ui_language", "en"}, {"hotkey_binding", {{"modifiers", {"ctrl", "alt"}}, {"key", "F2"}}}},
       "Сочетание «Ctrl+Alt+F2» зарезервировано системой — выберите другое."},
      {{{"hotkey_binding", {{"modifiers", {"alt", "ctrl"}}, {"key", "BACKSPACE"}}}},
       "Сочетание «Ctrl+Alt+Backspace» зарезервировано системой — выберите другое."},
      {{{"rewrite_min_words", 3}, {"stt_model", "tiny"}},
       "invalid config: rewrite_min_words must be within 5..=100"},
      {{{"rewrite_min_words", 101}}, "invalid config: rewrite_min_words must be within 5..=100"},
      {{{"hotkey_binding", {{"modifiers", json::array()}, {"key", "A"}}}},
       "invalid config: hotkey must include at least one modifier"},
  };
  CommandRig rig;
  rig.start_engine();
  // Taken once for all cases: each refusal must change nothing, so the same snapshots stay valid
  // through the loop, and damage done by one case also fails those after it.
  const std::string file_before = read_file(rig.config_file());
  const AppConfig live_before = rig.live_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch.dump());
    EXPECT_EQ(rig.call_text("save_settings", {{"patch", c.patch}}), "ERR:" + c.error);
    EXPECT_EQ(read_file(rig.config_file()), file_before);
    EXPECT_EQ(rig.live_config(), live_before);
    EXPECT_EQ(rig.router->configured_model(), live_before.stt.model);
    EXPECT_TRUE(rig.hook_bindings().empty());
  }
}

TEST(SettingsCommands, AFailedSaveChangesNothingAnywhere) {
  CommandRig rig;
  rig.start_engine();
  const AppConfig before = rig.live_config();
  // A directory where config.json should be: the save cannot replace it.
  std::filesystem::remove(rig.config_file());
  std::filesystem::create_directory(rig.config_file());
  shell::CommandResult r = rig.call(
      "save_settings",
      {{"patch", {{"stt_model", "tiny"}, {"stt_prompt", "Kubernetes"},
                  {"hotkey_binding", {{"modifiers", {"ctrl", "shift"}}, {"key", "F9"}}}}}});
  ASSERT_FALSE(r);
  // The reported failure is one of reading: a save loads config.json as well as replacing it, and
  // a directory in its place already stops it there.
  EXPECT_TRUE(r.error().starts_with("failed to read config: ")) << r.error();
  EXPECT_EQ(rig.live_config(), before);
  EXPECT_EQ(rig.router->configured_model(), before.stt.model);
  EXPECT_TRUE(rig.hook_bindings().empty());
  // A following get_settings shows the old settings.
  auto shown = json::parse(rig.call_text("get_settings"));
  // The reply carries the model as a string, so the enum is turned into its wire name before
  // comparing.
  EXPECT_EQ(shown["config"]["stt"]["model"], wire_name(before.stt.model));

  // complete_onboarding and set_cloud_credentials commit the same way.
  EXPECT_TRUE(rig.call_text("complete_onboarding").starts_with("ERR:failed to read config: "));
  EXPECT_EQ(rig.call_text("get_onboarding_status"), R"({"completed":false})");
  EXPECT_TRUE(rig.call_text("set_cloud_credentials", {{"url", "http://127.0.0.1:9/v1"},
                                                      {"model", "m"}})
                  .starts_with("ERR:failed to read config: "));
  // The endpoint address is held twice, in the live config and in the router's cloud client. Both
  // must keep the old one, or requests and settings would disagree.
  EXPECT_EQ(rig.live_config().api_base_url, before.api_base_url);
  EXPECT_EQ(rig.router->cloud().base_url(), before.api_base_url);
}

TEST(SettingsCommands, ASavedPatchReachesEveryHolder) {
  CommandRig rig;
  rig.start_engine();
  test::TempDir home;
  // Points the XDG configuration folder at a temporary one, so that the autostart entry this test
  // creates stays out of the real account's folder.
  test::EnvVar config_home("XDG_CONFIG_HOME", home.path().string());
  shell::CommandResult r = rig.call(
      "save_settings",
      {{"patch", {{"stt_model", "tiny"}, {"autostart", false}, {"quality_mode", true},
                  {"hotkey_binding", {{"modifiers", {"ctrl", "shift"}}, {"key", "F9"}}}}}});
  ASSERT_TRUE(r) << r.error();
  auto reply = json::parse(r->text());
  EXPECT_EQ(reply["config"]["stt"]["model"], "tiny");
  EXPECT_EQ(reply["models_dir"], (rig.dir.path() / "Orlisk" / "models").string());
  auto saved = load_config_from(rig.config_file());
  ASSERT_TRUE(saved);
  // Compares the whole config, not just the patched fields, so a field that reached only the file
  // or only memory is caught too.
  EXPECT_EQ(*saved, rig.live_config());
  EXPECT_EQ(saved->stt.model, SttModelSize::Tiny);
  EXPECT_EQ(rig.router->configured_model(), SttModelSize::Tiny);
  ASSERT_EQ(rig.hook_bindings().size(), 1u);
  EXPECT_EQ(binding_label(rig.hook_bindings()[0]), "Ctrl+Shift+F9");
  EXPECT_FALSE(std::filesystem::exists(shell::autostart_file("Orlisk")));

  // An empty patch still saves, hands the binding over again and syncs
  // the autostart entry.
  ASSERT_TRUE(rig.call("save_settings", {{"patch", {{"autostart", true}}}}));
  EXPECT_TRUE(std::filesystem::exists(shell::autostart_file("Orlisk")));
  // With the file gone, its return proves that an empty patch writes. A missing config.json is no
  // error for a save, unlike the unreadable one in the test above.
  std::filesystem::remove(rig.config_file());
  ASSERT_TRUE(rig.call("save_settings", {{"patch", json::object()}}));
  EXPECT_TRUE(std::filesystem::exists(rig.config_file()));
  // One binding for each of the three successful saves, though only the first patch contained a
  // hotkey_binding.
  EXPECT_EQ(rig.hook_bindings().size(), 3u);
}

// A key with blanks around it (" tab ") is trimmed before every check: it
// meets the check for reserved combinations, and no binding is stored that
// no key press matches.
TEST(SettingsCommands, TheBindingsKeyIsTrimmedBeforeEveryCheck) {
  CommandRig rig;
  rig.start_engine();
  test::TempDir home;
  test::EnvVar config_home("XDG_CONFIG_HOME", home.path().string());
  auto binding = [](json modifiers, json key) {
    return json{{"patch", {{"hotkey_binding", {{"modifiers", modifiers}, {"key", key}}}}}};
  };
  const std::size_t handed = rig.hook_bindings().size();
  EXPECT_EQ(rig.call_text("save_settings", binding({"alt"}, " tab ")),
            "ERR:Сочетание «Alt+Tab» зарезервировано системой — выберите другое.");
  EXPECT_EQ(rig.hook_bindings().size(), handed);

  struct Case {
    json key;
    std::optional<std::string> stored;
  };
  // Trimming leaves the letter case alone: "f9" and "Space" are stored as typed. A key of blanks
  // only becomes no key at all, which leaves the combination Ctrl+Shift by itself.
  const Case cases[] = {{" f9 ", "f9"}, {"\tSpace\n", "Space"}, {"   ", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.dump());
    ASSERT_TRUE(rig.call("save_settings", binding({"ctrl", "shift"}, c.key)));
    EXPECT_EQ(rig.live_config().hotkey.binding.key, c.stored);
    EXPECT_EQ(load_config_from(rig.config_file())->hotkey.binding.key, c.stored);
    EXPECT_EQ(rig.hook_bindings().back().key, c.stored);
  }
}

TEST(SettingsCommands, GetSettingsWritesTheFileOnlyWhenASpeedReallyChanged) {
  CommandRig rig;
  rig.start_engine();
  const std::string marker = "untouched";
  auto written = [&] { return read_file(rig.config_file()) != marker; };

  // The marker is not a valid config, yet get_settings must still answer and leave it in place.
  write_file(rig.config_file(), marker);
  ASSERT_TRUE(rig.call("get_settings"));
  EXPECT_FALSE(written()) << "nothing measured yet";

  PerfRtf measured;
  measured.tiny = 0.5f;
  // NaN compares unequal even to itself, so a plain comparison would see a new speed on every call
  // and write the file each time. The repeated call below guards against that.
  measured.base = std::nanf("");
  rig.router->seed_perf(measured);
  ASSERT_TRUE(rig.call("get_settings"));
  ASSERT_TRUE(written());
  auto saved = load_config_from(rig.config_file());
  // JSON has no NaN, so this load also checks that such a speed does not make the saved file
  // unreadable.
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->perf_rtf.tiny, 0.5f);

  // The same measurements again, NaN included: no write.
  write_file(rig.config_file(), marker);
  ASSERT_TRUE(rig.call("get_settings"));
  EXPECT_FALSE(written());

  // save_settings carries the newest measurement too.
  measured.tiny = 0.25f;
  rig.router->seed_perf(measured);
  auto reply = json::parse(rig.call_text("save_settings", {{"patch", json::object()}}));
  // 0.25 is exact both as a float and as a double, so the value can be compared without a
  // tolerance.
  EXPECT_EQ(reply["config"]["perf_rtf"]["tiny"], 0.25);
}

TEST(SettingsCommands, SpeedComparisonTreatsTwoNaNsAsEqual) {
  const float nan = std::nanf("");
  // An empty optional stands for a speed not measured. Gaining or losing a value counts as a
  // change, having none on both sides does not.
  EXPECT_FALSE(speed_changed(std::nullopt, std::nullopt));
  EXPECT_TRUE(speed_changed(std::nullopt, 0.5f));
  EXPECT_TRUE(speed_changed(0.5f, std::nullopt));
  EXPECT_FALSE(speed_changed(0.5f, 0.5f));
  EXPECT_TRUE(speed_changed(0.5f, 0.25f));
  EXPECT_FALSE(speed_changed(nan, nan));
  EXPECT_TRUE(speed_changed(nan, 0.5f));
}

TEST(SettingsCommands, AppStateShowsTheSettingNotTheLivePauseFlag) {
  CommandRig rig;
  // The flag is set to paused, against the setting, so "paused":false in the reply can come only
  // from the config.
  rig.program->pause = std::make_shared<PauseFlag>(true);
  AppConfig c = rig.live_config();
  EXPECT_EQ(rig.call_text("get_app_state"),
            R"({"paused":false,"ui_language":"ru","device_id":")" + c.device_id +
                R"(","rewrite_enabled":true,"history_enabled":true,"manual_punctuation":false,)"
                R"("strict_offline":false})");
}

TEST(SettingsCommands, CompleteOnboardingTwiceRewritesTheFileEachTime) {
  CommandRig rig;
  for (int i = 0; i < 2; ++i) {
    // "x" is no valid config, so a file that loads afterwards was written by this call. In the
    // second round the flag is already true, and the write must happen all the same.
    write_file(rig.config_file(), "x");
    EXPECT_EQ(rig.call_text("complete_onboarding"), "null");
    auto saved = load_config_from(rig.config_file());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->onboarding_completed);
  }
  EXPECT_EQ(rig.call_text("get_onboarding_status"), R"({"completed":true})");
}

TEST(SettingsCommands, ModelStatusOfAFileWithTheWrongDigest) {
  CommandRig rig;
  std::filesystem::create_directories(rig.dir.path() / "Orlisk" / "models");
  // The file has the expected name but the wrong content, so being present is not enough for
  // ready. For tiny no file exists at all, and that too is answered with ready false, not with an
  // error.
  write_file(rig.dir.path() / "Orlisk" / "models" / "ggml-medium-q5_0.bin", "not a model");
  EXPECT_EQ(rig.call_text("model_status_for", {{"size", "medium"}}),
            R"({"size":"medium","filename":"ggml-medium-q5_0.bin","ready":false})");
  EXPECT_EQ(rig.call_text("model_status_for", {{"size", "tiny"}}),
            R"({"size":"tiny","filename":"ggml-tiny-q5_1.bin","ready":false})");
}

}  // namespace
}  // namespace orlisk
