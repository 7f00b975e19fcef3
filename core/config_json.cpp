/*
 * Reads and writes the settings record as JSON through one table of keys per record. Each reader
 * first resets its output to the values that absent keys must give, then json::read_record runs
 * the handler of each key, which stores straight into the matching member. Nested objects go
 * through readers of their own with the same duplicate-key rule. Writing goes the other way
 * through write_app_config, which both text forms share, so they differ only in the writer's
 * style.
 */
#include "core/config_json.h"

#include "core/bindings_json.h"
#include "core/config_patch.h"

namespace orlisk {

using json::Duplicates;
using json::kOptional;
using json::kRequired;
using json::Value;

namespace {

// Runs only when the `stt` key is present, which is why the hint has two absent values.
// {"model":"tiny"} gives tiny with hint auto, while a record with no `stt` at all keeps the
// initialiser's ru.
Status read_stt_config(const Value& v, Duplicates dup, SttConfig& out) {
  out = SttConfig{};
  out.language_hint = LanguageHint::Auto;  // absent inside a present `stt`
  return json::read_record(v, dup, "SttConfig", {
      {"model", kOptional,
       [&](const Value& x) {
         return json::read_enum(x, dup, "SttModelSize", kSttModelSizeNames, out.model);
       }},
      {"language_hint", kOptional,
       [&](const Value& x) {
         return json::read_enum(x, dup, "LanguageHint", kLanguageHintNames, out.language_hint);
       }},
      {"strict_offline", kOptional,
       [&](const Value& x) { return json::read_bool(x, out.strict_offline); }},
      {"quality_mode", kOptional,
       [&](const Value& x) { return json::read_bool(x, out.quality_mode); }},
  });
}

// The reset makes a partial object mean the defaults plus its own keys: {"restore_yo":false}
// leaves the other two flags true, whatever `out` held before.
Status read_postprocess_config(const Value& v, Duplicates dup, PostprocessConfig& out) {
  out = PostprocessConfig{};
  return json::read_record(v, dup, "PostprocessConfig", {
      {"remove_fillers", kOptional,
       [&](const Value& x) { return json::read_bool(x, out.remove_fillers); }},
      {"auto_capitalize", kOptional,
       [&](const Value& x) { return json::read_bool(x, out.auto_capitalize); }},
      {"restore_yo", kOptional,
       [&](const Value& x) { return json::read_bool(x, out.restore_yo); }},
  });
}

Status read_perf_rtf(const Value& v, Duplicates dup, PerfRtf& out) {
  out = PerfRtf{};
  // The returned handler outlives this call but stays valid, because `slot` refers to a member of
  // `out` and not to a local. The same holds for `flag` and `text` in read_app_config.
  auto speed = [](std::optional<float>& slot) {
    return [&slot](const Value& x) { return json::read_optional(x, slot, json::read_f32); };
  };
  return json::read_record(v, dup, "PerfRtf", {
      {"tiny", kOptional, speed(out.tiny)},
      {"base", kOptional, speed(out.base)},
      {"small", kOptional, speed(out.small)},
      {"medium", kOptional, speed(out.medium)},
  });
}

void write_perf_rtf(json::Writer& w, const PerfRtf& perf) {
  w.begin_object();
  for (SttModelSize size : kAllSttModelSizes) {
    // Sizes go out in the order of kAllSttModelSizes, and a size missing from that array would
    // never be saved. With only `small` measured the object has that single key; with nothing
    // measured it is empty, and read_perf_rtf turns both back into the same unset slots.
    if (const auto& value = perf.at(size)) w.key(wire_name(size)).f32(*value);
  }
  w.end_object();
}

}  // namespace

Status read_app_config(const Value& v, Duplicates dup, AppConfig& out) {
  // These three assignments must come before read_record, so that a key that is present overrides
  // them. A record with just the five required keys ends with rewrite_enabled false and
  // streaming_enabled true, the reverse of default_config().
  out = AppConfig{};
  out.rewrite_enabled = false;
  out.streaming_enabled = true;
  auto flag = [](bool& slot) {
    return [&slot](const Value& x) { return json::read_bool(x, slot); };
  };
  auto text = [](std::string& slot) {
    return [&slot](const Value& x) { return json::read_string(x, slot); };
  };
  return json::read_record(v, dup, "AppConfig", {
      {"schema_version", kRequired,
       [&](const Value& x) { return json::read_u32(x, out.schema_version); }},
      {"device_id", kRequired, text(out.device_id)},
      {"ui_language", kRequired,
       [&](const Value& x) {
         return json::read_enum(x, dup, "UiLanguage", kUiLanguageNames, out.ui_language);
       }},
      {"paused", kRequired, flag(out.paused)},
      {"autostart", kRequired, flag(out.autostart)},
      {"api_base_url", kOptional,
       [&](const Value& x) { return json::read_optional(x, out.api_base_url, json::read_string); }},
      {"cloud_model", kOptional, text(out.cloud_model)},
      {"stt_prompt", kOptional,
       [&](const Value& x) {
         // A prompt longer than a patch may set (a hand-edited file) is cut
         // as a patch cuts it, so no later stage works on megabytes.
         auto read = json::read_string(x, out.stt_prompt);
         // Resizing to the cut's length is enough because the cut is a prefix of the same text;
         // only its size is used, so no view is left pointing into the changed string. 1000 ASCII
         // bytes become 780, and a short prompt keeps its length. The cut does not hide a failed
         // read, as `read` is returned either way.
         out.stt_prompt.resize(cut_stt_prompt(out.stt_prompt).size());
         return read;
       }},
      {"hotkey", kOptional, [&](const Value& x) { return read_hotkey_config(x, dup, out.hotkey); }},
      {"stt", kOptional, [&](const Value& x) { return read_stt_config(x, dup, out.stt); }},
      {"postprocess", kOptional,
       [&](const Value& x) { return read_postprocess_config(x, dup, out.postprocess); }},
      {"manual_punctuation", kOptional, flag(out.manual_punctuation)},
      {"rewrite_enabled", kOptional, flag(out.rewrite_enabled)},
      {"rewrite_min_words", kOptional,
       [&](const Value& x) { return json::read_u16(x, out.rewrite_min_words); }},
      {"rewrite_model", kOptional, text(out.rewrite_model)},
      {"history_enabled", kOptional, flag(out.history_enabled)},
      {"streaming_enabled", kOptional, flag(out.streaming_enabled)},
      {"onboarding_completed", kOptional, flag(out.onboarding_completed)},
      {"perf_rtf", kOptional, [&](const Value& x) { return read_perf_rtf(x, dup, out.perf_rtf); }},
  });
}

// Passes read_app_config as the record reader, so a settings file and a record inside a larger
// document follow the same key rules.
Result<AppConfig> deserialize_app_config(std::string_view text) {
  return json::read_text<AppConfig>(text, read_app_config);
}

// Flags are written even when they equal their defaults. Leaving out rewrite_enabled when true, or
// streaming_enabled when false, would flip it at the next read, since the absent values are the
// opposite ones.
void write_app_config(json::Writer& w, const AppConfig& c) {
  w.begin_object();
  w.key("schema_version").unsigned_int(c.schema_version);
  w.key("device_id").string(c.device_id);
  w.key("ui_language").string(wire_name(c.ui_language));
  w.key("paused").boolean(c.paused);
  w.key("autostart").boolean(c.autostart);
  // An absent key reads back as unset, so leaving it out loses nothing.
  if (c.api_base_url) w.key("api_base_url").string(*c.api_base_url);
  w.key("cloud_model").string(c.cloud_model);
  w.key("stt_prompt").string(c.stt_prompt);
  // A key must be followed at once by its value; here and for perf_rtf the nested writer supplies
  // it.
  w.key("hotkey");
  write_hotkey_config(w, c.hotkey);
  w.key("stt").begin_object();
  w.key("model").string(wire_name(c.stt.model));
  w.key("language_hint").string(wire_name(c.stt.language_hint));
  w.key("strict_offline").boolean(c.stt.strict_offline);
  w.key("quality_mode").boolean(c.stt.quality_mode);
  w.end_object();
  w.key("postprocess").begin_object();
  w.key("remove_fillers").boolean(c.postprocess.remove_fillers);
  w.key("auto_capitalize").boolean(c.postprocess.auto_capitalize);
  w.key("restore_yo").boolean(c.postprocess.restore_yo);
  w.end_object();
  w.key("manual_punctuation").boolean(c.manual_punctuation);
  w.key("rewrite_enabled").boolean(c.rewrite_enabled);
  w.key("rewrite_min_words").unsigned_int(c.rewrite_min_words);
  w.key("rewrite_model").string(c.rewrite_model);
  w.key("history_enabled").boolean(c.history_enabled);
  w.key("streaming_enabled").boolean(c.streaming_enabled);
  w.key("onboarding_completed").boolean(c.onboarding_completed);
  w.key("perf_rtf");
  write_perf_rtf(w, c.perf_rtf);
  w.end_object();
}

std::string test_serialize_app_config(const AppConfig& config) {
  json::Writer w(json::Style::Compact);
  write_app_config(w, config);
  return w.take();
}

std::string serialize_app_config_file(const AppConfig& config) {
  json::Writer w(json::Style::File);
  write_app_config(w, config);
  return w.take();
}

}  // namespace orlisk
