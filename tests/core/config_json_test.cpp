#include "core/config_json.h"
#include "core/config_patch.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/config_printers.h"

namespace orlisk {
namespace {

constexpr const char* kId = "01900000-0000-7000-8000-000000000001";

AppConfig fixed_defaults() {
  AppConfig c = default_config();
  c.device_id = kId;
  return c;
}

// The five required keys, then `rest` (which starts with a comma).
std::string with_required(std::string_view rest) {
  return std::string(R"({"schema_version":6,"device_id":")") + kId +
         R"(","ui_language":"ru","paused":false,"autostart":true)" + std::string(rest) + "}";
}

TEST(ConfigJson, DefaultFileFormIsByteExact) {
  EXPECT_EQ(serialize_app_config_file(fixed_defaults()),
            "{\n"
            "  \"schema_version\": 6,\n"
            "  \"device_id\": \"01900000-0000-7000-8000-000000000001\",\n"
            "  \"ui_language\": \"ru\",\n"
            "  \"paused\": false,\n"
            "  \"autostart\": true,\n"
            "  \"cloud_model\": \"whisper-1\",\n"
            "  \"stt_prompt\": \"\",\n"
            "  \"hotkey\": {\n"
            "    \"binding\": {\n"
            "      \"modifiers\": [\n"
            "        \"ctrl\",\n"
            "        \"meta\"\n"
            "      ]\n"
            "    },\n"
            "    \"toggle_enabled\": true\n"
            "  },\n"
            "  \"stt\": {\n"
            "    \"model\": \"small\",\n"
            "    \"language_hint\": \"ru\",\n"
            "    \"strict_offline\": false,\n"
            "    \"quality_mode\": false\n"
            "  },\n"
            "  \"postprocess\": {\n"
            "    \"remove_fillers\": true,\n"
            "    \"auto_capitalize\": true,\n"
            "    \"restore_yo\": true\n"
            "  },\n"
            "  \"manual_punctuation\": false,\n"
            "  \"rewrite_enabled\": true,\n"
            "  \"rewrite_min_words\": 8,\n"
            "  \"rewrite_model\": \"gpt-5-nano\",\n"
            "  \"history_enabled\": true,\n"
            "  \"streaming_enabled\": false,\n"
            "  \"onboarding_completed\": false,\n"
            "  \"perf_rtf\": {}\n"
            "}");
}

TEST(ConfigJson, CompactFormIsByteExact) {
  AppConfig c = fixed_defaults();
  c.ui_language = UiLanguage::En;
  c.api_base_url = "https://api.example/v1";
  c.stt_prompt = "Орлиск, \"quotes\"\n";
  c.hotkey.binding = {{HotkeyModifier::Alt}, "f9", KeySide::Right};
  c.hotkey.label = "never written";
  c.stt = {SttModelSize::Medium, LanguageHint::Auto, true, true};
  c.perf_rtf.small = 0.5f;
  c.perf_rtf.tiny = std::numeric_limits<float>::infinity();
  EXPECT_EQ(test_serialize_app_config(c),
            std::string(R"({"schema_version":6,"device_id":")") + kId +
                R"(","ui_language":"en","paused":false,"autostart":true,)"
                R"("api_base_url":"https://api.example/v1","cloud_model":"whisper-1",)"
                R"("stt_prompt":"Орлиск, \"quotes\"\n","hotkey":{"binding":{"modifiers":["alt"],)"
                R"("key":"f9","side":"right"},"toggle_enabled":true},"stt":{"model":"medium",)"
                R"("language_hint":"auto","strict_offline":true,"quality_mode":true},)"
                R"("postprocess":{"remove_fillers":true,"auto_capitalize":true,"restore_yo":true},)"
                R"("manual_punctuation":false,"rewrite_enabled":true,"rewrite_min_words":8,)"
                R"("rewrite_model":"gpt-5-nano","history_enabled":true,"streaming_enabled":false,)"
                R"("onboarding_completed":false,"perf_rtf":{"tiny":null,"small":0.5}})");
}

TEST(ConfigJson, AbsentKeysTakeTheirAbsentValues) {
  AppConfig only_required = fixed_defaults();
  only_required.rewrite_enabled = false;
  only_required.streaming_enabled = true;

  struct Case {
    const char* name;
    std::string text;
    std::function<void(AppConfig&)> change;  // applied to only_required
  };
  const Case cases[] = {
      {"required keys only", with_required(""), [](AppConfig&) {}},
      {"empty stt object", with_required(R"(,"stt":{})"),
       [](AppConfig& c) { c.stt.language_hint = LanguageHint::Auto; }},
      {"null api_base_url", with_required(R"(,"api_base_url":null)"), [](AppConfig&) {}},
      {"empty api_base_url", with_required(R"(,"api_base_url":"")"),
       [](AppConfig& c) { c.api_base_url = ""; }},
      {"perf_rtf with unknown size",
       with_required(R"(,"perf_rtf":{"small":0.5,"large":1,"tiny":null})"),
       [](AppConfig& c) { c.perf_rtf.small = 0.5f; }},
      {"perf_rtf integer", with_required(R"(,"perf_rtf":{"medium":2})"),
       [](AppConfig& c) { c.perf_rtf.medium = 2.0f; }},
      {"empty hotkey object", with_required(R"(,"hotkey":{})"), [](AppConfig&) {}},
      {"hotkey without binding", with_required(R"(,"hotkey":{"toggle_enabled":false})"),
       [](AppConfig& c) { c.hotkey.toggle_enabled = false; }},
      {"legacy label", with_required(R"(,"hotkey":{"label":"Ctrl+Win"})"),
       [](AppConfig& c) { c.hotkey.label = "Ctrl+Win"; }},
      {"unknown keys at every level",
       with_required(R"(,"x":1,"x":2,"stt":{"y":[],"model":"tiny"},"postprocess":{"z":{}},)"
                     R"("hotkey":{"binding":{"modifiers":["ctrl"],"w":1}},"perf_rtf":{"v":0})"),
       [](AppConfig& c) {
         c.stt = {SttModelSize::Tiny, LanguageHint::Auto, false, false};
         c.hotkey.binding = {{HotkeyModifier::Ctrl}, {}, {}};
       }},
      {"postprocess partly given", with_required(R"(,"postprocess":{"restore_yo":false})"),
       [](AppConfig& c) { c.postprocess.restore_yo = false; }},
      {"enum as a one-member map", with_required(R"(,"stt":{"model":{"base":null}})"),
       [](AppConfig& c) {
         c.stt.model = SttModelSize::Base;
         c.stt.language_hint = LanguageHint::Auto;
       }},
      {"stt as an array", with_required(R"(,"stt":["medium","en"])"),
       [](AppConfig& c) { c.stt = {SttModelSize::Medium, LanguageHint::En, false, false}; }},
      {"array form", std::string(R"([6,")") + kId + R"(","ru",false,true])", [](AppConfig&) {}},
      {"array form with more values",
       std::string(R"([6,")") + kId + R"(","ru",false,true,null,"m","p"])",
       [](AppConfig& c) {
         c.cloud_model = std::string("m");
         c.stt_prompt = std::string("p");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = deserialize_app_config(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    AppConfig expected = only_required;
    c.change(expected);
    EXPECT_EQ(*r, expected);
  }
}

TEST(ConfigJson, RefusedDocuments) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string id = std::string(R"(,"device_id":")") + kId + "\"";
  const Case cases[] = {
      {with_required(R"(,"paused":true)"), "duplicate field `paused`"},
      {with_required(R"(,"stt":{"model":"tiny","model":"base"})"), "duplicate field `model`"},
      {with_required(R"(,"postprocess":{"restore_yo":true,"restore_yo":true})"),
       "duplicate field `restore_yo`"},
      {with_required(R"(,"perf_rtf":{"tiny":1,"tiny":2})"), "duplicate field `tiny`"},
      {with_required(R"(,"hotkey":{"toggle_enabled":true,"toggle_enabled":true})"),
       "duplicate field `toggle_enabled`"},
      {R"({"schema_version":6,"ui_language":"ru","paused":false,"autostart":true})",
       "missing field `device_id`"},
      {R"({"device_id":"x","ui_language":"ru","paused":false,"autostart":true})",
       "missing field `schema_version`"},
      {with_required(R"(,"rewrite_min_words":8.0)"),
       "invalid type: floating point `8.0`, expected u16"},
      {with_required(R"(,"rewrite_min_words":-1)"), "invalid value: integer `-1`, expected u16"},
      {with_required(R"(,"rewrite_min_words":70000)"),
       "invalid value: integer `70000`, expected u16"},
      {R"({"schema_version":-6)" + id + R"(,"ui_language":"ru","paused":false,"autostart":true})",
       "invalid value: integer `-6`, expected u32"},
      {with_required(R"(,"stt":null)"), "invalid type: null, expected struct SttConfig"},
      {with_required(R"(,"postprocess":null)"),
       "invalid type: null, expected struct PostprocessConfig"},
      {with_required(R"(,"perf_rtf":null)"), "invalid type: null, expected struct PerfRtf"},
      {with_required(R"(,"hotkey":null)"), "invalid type: null, expected struct HotkeyConfig"},
      {with_required(R"(,"cloud_model":null)"), "invalid type: null, expected a string"},
      {with_required(R"(,"history_enabled":null)"), "invalid type: null, expected a boolean"},
      {with_required(R"(,"perf_rtf":{"base":"1"})"),
       "invalid type: string \"1\", expected f32"},
      {R"({"schema_version":6)" + id + R"(,"ui_language":"RU","paused":false,"autostart":true})",
       "unknown variant `RU`, expected `ru` or `en`"},
      {with_required(R"(,"stt":{"model":"Small"})"),
       "unknown variant `Small`, expected one of `tiny`, `base`, `small`, `medium`"},
      {with_required(R"(,"stt":{"language_hint":"de"})"),
       "unknown variant `de`, expected one of `auto`, `ru`, `en`"},
      {std::string(R"([6,")") + kId + R"(","ru",false])",
       "invalid length 4, expected struct AppConfig with 19 elements"},
      {std::string(R"([6,")") + kId +
           R"(","ru",false,true,null,"m","p",{},{},{},false,true,8,"r",true,true,false,{},1])",
       "invalid length 20, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct AppConfig with 19 elements"},
      {"\xEF\xBB\xBF" + with_required(""), "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = deserialize_app_config(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
  }
  // Only white space may follow the value; the parser's own message names it.
  EXPECT_FALSE(deserialize_app_config(with_required("") + " x").has_value());
  EXPECT_FALSE(deserialize_app_config(with_required("") + "\f").has_value());
}

TEST(ConfigJson, WrittenRecordsReadBackEqual) {
  std::vector<AppConfig> records;
  records.push_back(fixed_defaults());
  AppConfig busy = fixed_defaults();
  busy.schema_version = 4294967295u;
  busy.api_base_url = "";
  busy.cloud_model = "";
  busy.stt_prompt = "tab\there \x01 ё 🎤 \\ \"";
  busy.hotkey = {{{HotkeyModifier::Meta, HotkeyModifier::Meta, HotkeyModifier::Shift}, "ß", KeySide::Left},
                 false, {}};
  busy.stt = {SttModelSize::Tiny, LanguageHint::En, true, false};
  busy.postprocess = {false, true, false};
  busy.rewrite_min_words = 65535;
  busy.perf_rtf = {0.1f, 1e-30f, 3.4028235e38f, 1.0f / 3.0f};
  records.push_back(busy);
  for (const auto& record : records) {
    for (bool file : {true, false}) {
      SCOPED_TRACE(file ? "file form" : "compact form");
      std::string text = file ? serialize_app_config_file(record) : test_serialize_app_config(record);
      auto back = deserialize_app_config(text);
      ASSERT_TRUE(back.has_value()) << back.error().message << "\n" << text;
      EXPECT_EQ(*back, record);
    }
  }
  // What does not survive: the legacy label and a non-finite speed.
  AppConfig lossy = fixed_defaults();
  lossy.hotkey.label = "Ctrl+Win";
  lossy.perf_rtf.base = std::numeric_limits<float>::quiet_NaN();
  lossy.perf_rtf.medium = 2.5f;
  auto back = deserialize_app_config(serialize_app_config_file(lossy));
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->hotkey.label);
  EXPECT_FALSE(back->perf_rtf.base);
  EXPECT_EQ(back->perf_rtf.medium, 2.5f);
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// A hand-edited file with a huge prompt is cut as a patch would cut it, so
// no later stage works on megabytes.
TEST(ConfigJson, ALongPromptIsCutOnLoad) {
  AppConfig c = default_config();
  std::string prompt;
  while (prompt.size() < 4000) prompt += "Кубернетес, ";
  c.stt_prompt = prompt;
  auto back = deserialize_app_config(serialize_app_config_file(c));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(back->stt_prompt, std::string(cut_stt_prompt(prompt)));
  EXPECT_LE(back->stt_prompt.size(), kMaxSttPromptBytes);
  EXPECT_GE(back->stt_prompt.size(), kMaxSttPromptBytes - 3);
  c.stt_prompt = "short";
  EXPECT_EQ(deserialize_app_config(serialize_app_config_file(c))->stt_prompt, "short");
}

}  // namespace
}  // namespace orlisk
