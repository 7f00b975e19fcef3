/*
 * Checks how a JSON settings patch changes an AppConfig. The text goes through json::parse and
 * read_config_patch to become a ConfigPatch, and apply_config_patch then writes that into a copy
 * of a fixed starting record and returns a status. The tests follow these stages: patches that
 * apply, patches that read well but are refused by validation, and patches that cannot be read,
 * with the exact message compared for both kinds of failure. The last test covers the text of the
 * settings and cloud status responses.
 */
#include "core/config_patch.h"

#include <gtest/gtest.h>

#include "core/config_json.h"
#include "support/config_printers.h"

namespace orlisk {
namespace {

// default_config() gives each record its own device_id, so two records from live() would never
// compare equal without a fixed one.
constexpr const char* kId = "01900000-0000-7000-8000-000000000001";

// Serves both as the input of a patch and as the base of the expected record. The binding has a
// key and a side set, so a patch that names only modifiers shows what happens to the other two.
AppConfig live() {
  AppConfig c = default_config();
  c.device_id = kId;
  c.hotkey.binding = {{HotkeyModifier::Alt}, "F9", KeySide::Right};
  return c;
}

// The patch as the settings command reads its argument.
Result<ConfigPatch> read_patch(std::string_view text) {
  auto v = json::parse(text);
  // A syntax error comes back in the same Result as a reading error, so callers check one place
  // for both.
  if (!v) return fail(v.error());
  return json::read_value<ConfigPatch>(*v, read_config_patch);
}

struct Applied {
  AppConfig config;
  Status status;
};

// Works on its own copy of the record and hands it back with the status, so a test can look at
// both. The default argument is evaluated anew for each call, and no case sees the changes of an
// earlier one.
Applied apply(std::string_view text, AppConfig config = live()) {
  auto patch = read_patch(text);
  // ASSERT_* needs a function that returns void, so the failure is recorded here and the next line
  // leaves before the missing patch is dereferenced. The streamed message is evaluated only when
  // the check fails.
  EXPECT_TRUE(patch.has_value()) << patch.error().message;
  if (!patch) return {config, fail("unreadable")};
  Status s = apply_config_patch(config, *patch);
  return {config, s};
}

TEST(ConfigPatch, WritesThePresentKeys) {
  struct Case {
    std::string patch;
    std::function<void(AppConfig&)> expect;
  };
  // The longest prompt kept, counted in bytes: 800 letters come back as 780. A cut never splits a
  // character: 779 letters and the two-byte "ж" make 781 bytes, and the whole "ж" goes, leaving
  // 779.
  const std::string letters780(780, 'a');
  // A null or unknown key leaves the record as it was, and the array form fills by position, so
  // the second element of [null,false] is autostart. Of a repeated key the later value counts. A
  // blank rewrite_model changes nothing, while a blank stt_prompt clears the prompt.
  const Case cases[] = {
      {"{}", [](AppConfig&) {}},
      {R"({"paused":true,"unknown":1})", [](AppConfig&) {}},
      {R"({"ui_language":"en","autostart":false,"stt_model":"tiny","language_hint":"auto",)"
       R"("strict_offline":true,"quality_mode":true,"manual_punctuation":true,)"
       R"("rewrite_enabled":false,"rewrite_min_words":5,"history_enabled":false,)"
       R"("streaming_enabled":true,"remove_fillers":false,"auto_capitalize":false,)"
       R"("restore_yo":false,"toggle_enabled":false})",
       [](AppConfig& c) {
         c.ui_language = UiLanguage::En;
         c.autostart = false;
         c.stt = {SttModelSize::Tiny, LanguageHint::Auto, true, true};
         c.manual_punctuation = true;
         c.rewrite_enabled = false;
         c.rewrite_min_words = 5;
         c.history_enabled = false;
         c.streaming_enabled = true;
         c.postprocess = {false, false, false};
         c.hotkey.toggle_enabled = false;
       }},
      {R"({"rewrite_min_words":100})", [](AppConfig& c) { c.rewrite_min_words = 100; }},
      {R"({"autostart":null,"ui_language":null,"hotkey_binding":null})", [](AppConfig&) {}},
      {R"([null,false])", [](AppConfig& c) { c.autostart = false; }},
      {R"([])", [](AppConfig&) {}},
      {R"({"hotkey_binding":{"modifiers":["ctrl","shift"]}})",
       [](AppConfig& c) {
         // The binding is replaced as a whole, not merged: "F9" and the right side of live() are
         // gone because the patch names neither.
         c.hotkey.binding = {{HotkeyModifier::Ctrl, HotkeyModifier::Shift}, {}, {}};
       }},
      {R"({"hotkey_binding":[["meta"],"d"]})",
       [](AppConfig& c) { c.hotkey.binding = {{HotkeyModifier::Meta}, "d", {}}; }},
      {R"({"autostart":true,"autostart":false})", [](AppConfig& c) { c.autostart = false; }},
      {R"({"rewrite_model":"   "})", [](AppConfig&) {}},
      {R"({"rewrite_model":"\u00a0 gpt-x\t"})", [](AppConfig& c) { c.rewrite_model = "gpt-x"; }},
      {R"({"stt_prompt":"   "})", [](AppConfig& c) { c.stt_prompt = ""; }},
      {R"({"stt_prompt":" Орлиск, whisper "})",
       [](AppConfig& c) { c.stt_prompt = "Орлиск, whisper"; }},
      {R"({"stt_prompt":")" + std::string(800, 'a') + R"("})",
       [&](AppConfig& c) { c.stt_prompt = letters780; }},
      {R"({"stt_prompt":")" + std::string(779, 'a') + "ж" + R"("})",
       [](AppConfig& c) { c.stt_prompt = std::string(779, 'a'); }},
      {R"({"stt_prompt":")" + letters780 + R"(  "})",
       [&](AppConfig& c) { c.stt_prompt = letters780; }},
      {R"({"stt_prompt":"          )" + letters780 + R"("})",
       [&](AppConfig& c) { c.stt_prompt = letters780; }},
      // Cut first, not trimmed again: the space before the cut stays.
      {R"({"stt_prompt":")" + std::string(779, 'a') + " bc" + R"("})",
       [](AppConfig& c) { c.stt_prompt = std::string(779, 'a') + " "; }},
  };
  for (const auto& c : cases) {
    // Some patches hold about 800 letters, so the trace shows just the start of them.
    SCOPED_TRACE(c.patch.substr(0, 120));
    Applied got = apply(c.patch);
    ASSERT_TRUE(got.status.has_value()) << got.status.error().message;
    // The expected record starts from a fresh live() and is compared whole, so a patch that also
    // touches a field it does not name fails here.
    AppConfig expected = live();
    c.expect(expected);
    EXPECT_EQ(got.config, expected);
  }
}

TEST(ConfigPatch, ValidationRefusals) {
  struct Case {
    const char* patch;
    const char* message;
  };
  // 4 and 101 lie just outside the range, whose ends 5 and 100 are accepted in the test above.
  // Both fit a u16, so they are read without error and it is apply_config_patch that refuses them.
  const Case cases[] = {
      {R"({"rewrite_min_words":4})", "rewrite_min_words must be within 5..=100"},
      {R"({"rewrite_min_words":101})", "rewrite_min_words must be within 5..=100"},
      {R"({"hotkey_binding":{"modifiers":[],"key":"A"}})",
       "hotkey must include at least one modifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    Applied got = apply(c.patch);
    ASSERT_FALSE(got.status.has_value());
    EXPECT_EQ(got.status.error().message, c.message);
  }
  // An empty patch validates the record as it is.
  AppConfig bad = live();
  // A single space is refused with the same words as an empty id.
  bad.device_id = std::string(" ");
  Applied got = apply("{}", bad);
  ASSERT_FALSE(got.status.has_value());
  EXPECT_EQ(got.status.error().message, "device_id must not be empty");
}

TEST(ConfigPatch, UnreadablePatches) {
  struct Case {
    std::string patch;
    const char* message;
  };
  // 70000 is past the u16 maximum of 65535, a wrong value of the right type, while 1e1 is a wrong
  // type although it equals 10. An empty array is refused as a binding but accepted as a patch.
  const Case cases[] = {
      {R"({"rewrite_min_words":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"rewrite_min_words":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"rewrite_min_words":8.5})", "invalid type: floating point `8.5`, expected u16"},
      {R"({"rewrite_min_words":1e1})", "invalid type: floating point `10.0`, expected u16"},
      {R"({"stt_model":"large"})",
       "unknown variant `large`, expected one of `tiny`, `base`, `small`, `medium`"},
      {R"({"ui_language":"auto"})", "unknown variant `auto`, expected `ru` or `en`"},
      {R"({"autostart":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"stt_prompt":5})", "invalid type: integer `5`, expected a string"},
      {R"({"hotkey_binding":"ctrl"})",
       "invalid type: string \"ctrl\", expected struct HotkeyBinding"},
      {R"({"hotkey_binding":{"modifiers":["Ctrl"]}})",
       "unknown variant `Ctrl`, expected one of `ctrl`, `alt`, `shift`, `meta`"},
      {R"({"hotkey_binding":[]})",
       "invalid length 0, expected struct HotkeyBinding with 3 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct ConfigPatch"},
      {R"(true)", "invalid type: boolean `true`, expected struct ConfigPatch"},
  };
  // Builds "[null" and 18 more elements, 19 in all, one more than a patch has positions for.
  std::string nineteen = "[null";
  for (int i = 1; i < 19; ++i) nineteen += ",null";
  nineteen += "]";
  auto r19 = read_patch(nineteen);
  ASSERT_FALSE(r19.has_value());
  EXPECT_EQ(r19.error().message, "invalid length 19, expected fewer elements in array");
  // Dropping the first five characters, "[null", leaves a text that starts with a comma. Writing
  // '[' over that comma gives a well-formed array of 18 elements.
  std::string eighteen = nineteen.substr(5);
  eighteen.front() = '[';
  EXPECT_TRUE(read_patch(eighteen).has_value()) << eighteen;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    auto r = read_patch(c.patch);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(ConfigPatch, ResponsesAreCompact) {
  AppConfig c = live();
  c.api_base_url = "http://127.0.0.1:9/v1";
  // The config part is taken from the serializer itself, so this pins only the fields around it
  // and their order.
  EXPECT_EQ(serialize_settings_response({c, true, 8, "/home/u/Orlisk/models"}),
            R"({"config":)" + test_serialize_app_config(c) +
                R"(,"db_degraded":true,"perf_threads":8,"models_dir":"/home/u/Orlisk/models"})");
  EXPECT_EQ(serialize_cloud_status(cloud_status(c, true)),
            R"({"url":"http://127.0.0.1:9/v1","model":"whisper-1","token_set":true,)"
            R"("quality_mode":false})");
  // With no base URL the key stays and holds null.
  c.api_base_url.reset();
  c.stt.quality_mode = true;
  c.cloud_model = std::string("m");
  EXPECT_EQ(serialize_cloud_status(cloud_status(c, false)),
            R"({"url":null,"model":"m","token_set":false,"quality_mode":true})");
}

}  // namespace
}  // namespace orlisk
