/*
 * Carries a settings change from JSON into the live record's copy and writes the replies.
 * read_config_patch fills a ConfigPatch whose empty optionals mean "leave as is";
 * apply_config_patch then copies the present values over, tidies the texts and validates the
 * result. The reply writers nest write_app_config or build a small status object, and each
 * serialize function wraps its writer in a compact one.
 */
#include "core/config_patch.h"

#include "core/bindings_json.h"
#include "core/config_json.h"
#include "core/settings_file.h"
#include "core/unicode.h"

namespace orlisk {

using json::Duplicates;
using json::kOptional;
using json::Value;

Status read_config_patch(const Value& v, Duplicates dup, ConfigPatch& out) {
  // Clears values left from an earlier read, which would otherwise be applied as if this patch had
  // set them.
  out = ConfigPatch{};
  auto flag = [](std::optional<bool>& slot) {
    return [&slot](const Value& x) { return json::read_optional(x, slot, json::read_bool); };
  };
  auto text = [](std::optional<std::string>& slot) {
    return [&slot](const Value& x) { return json::read_optional(x, slot, json::read_string); };
  };
  // The handler is called after this lambda has returned, so it holds `dup` and `name` by value
  // and refers only to objects that live longer: the slot in `out` and the constant name table.
  auto enumeration = [dup](auto& slot, std::string_view name, const auto& names) {
    return [&slot, dup, name, &names](const Value& x) {
      // Adapts read_enum, which needs the rule, type name and table as well, to the two-argument
      // reader that read_optional takes. The binding below is adapted in the same way.
      return json::read_optional(x, slot, [&](const Value& e, auto& value) {
        return json::read_enum(e, dup, name, names, value);
      });
    };
  };
  return json::read_record(v, dup, "ConfigPatch", {
      {"ui_language", kOptional, enumeration(out.ui_language, "UiLanguage", kUiLanguageNames)},
      {"autostart", kOptional, flag(out.autostart)},
      {"stt_model", kOptional, enumeration(out.stt_model, "SttModelSize", kSttModelSizeNames)},
      {"language_hint", kOptional,
       enumeration(out.language_hint, "LanguageHint", kLanguageHintNames)},
      {"strict_offline", kOptional, flag(out.strict_offline)},
      {"quality_mode", kOptional, flag(out.quality_mode)},
      {"manual_punctuation", kOptional, flag(out.manual_punctuation)},
      {"rewrite_enabled", kOptional, flag(out.rewrite_enabled)},
      {"rewrite_min_words", kOptional,
       [&](const Value& x) {
         return json::read_optional(x, out.rewrite_min_words, json::read_u16);
       }},
      {"history_enabled", kOptional, flag(out.history_enabled)},
      {"streaming_enabled", kOptional, flag(out.streaming_enabled)},
      {"remove_fillers", kOptional, flag(out.remove_fillers)},
      {"auto_capitalize", kOptional, flag(out.auto_capitalize)},
      {"restore_yo", kOptional, flag(out.restore_yo)},
      {"hotkey_binding", kOptional,
       [&](const Value& x) {
         return json::read_optional(x, out.hotkey_binding,
                                    [&](const Value& b, HotkeyBinding& binding) {
                                      return read_hotkey_binding(b, dup, binding);
                                    });
       }},
      {"toggle_enabled", kOptional, flag(out.toggle_enabled)},
      {"rewrite_model", kOptional, text(out.rewrite_model)},
      {"stt_prompt", kOptional, text(out.stt_prompt)},
  });
}

Status apply_config_patch(AppConfig& config, const ConfigPatch& patch) {
  // Tests presence, not the value: a patch holding `false` does switch a flag off, and an empty
  // optional leaves the setting alone.
  auto set = [](auto& setting, const auto& value) {
    if (value) setting = *value;
  };
  set(config.ui_language, patch.ui_language);
  set(config.autostart, patch.autostart);
  set(config.stt.model, patch.stt_model);
  set(config.stt.language_hint, patch.language_hint);
  set(config.stt.strict_offline, patch.strict_offline);
  set(config.stt.quality_mode, patch.quality_mode);
  set(config.manual_punctuation, patch.manual_punctuation);
  set(config.rewrite_enabled, patch.rewrite_enabled);
  set(config.rewrite_min_words, patch.rewrite_min_words);
  set(config.history_enabled, patch.history_enabled);
  set(config.streaming_enabled, patch.streaming_enabled);
  set(config.postprocess.remove_fillers, patch.remove_fillers);
  set(config.postprocess.auto_capitalize, patch.auto_capitalize);
  set(config.postprocess.restore_yo, patch.restore_yo);
  // Replaces only the binding; toggle_enabled beside it changes only by its own key.
  if (patch.hotkey_binding) config.hotkey.binding = trimmed_binding(*patch.hotkey_binding);
  set(config.hotkey.toggle_enabled, patch.toggle_enabled);

  if (patch.rewrite_model) {
    // `model` is a view into the patch's text, so it is copied into the record. A blank name keeps
    // the current model, unlike a blank prompt below, which clears the stored one.
    std::string_view model = unicode::trim(*patch.rewrite_model);
    if (!model.empty()) config.rewrite_model = std::string(model);
  }
  if (patch.stt_prompt) {
    // Trimmed, then cut; the cut text is not trimmed again.
    config.stt_prompt = std::string(cut_stt_prompt(unicode::trim(*patch.stt_prompt)));
  }
  // Runs last because the rules apply to the combined record, so a value the patch did not touch
  // can also make it fail. A rewrite_min_words of 3 is stored above and refused here.
  return validate_config(config);
}

// The result points into `prompt`, which must outlive it. If a two-byte character fills bytes 779
// and 780 (counting from 0), the cut falls before it and keeps 779 bytes.
std::string_view cut_stt_prompt(std::string_view prompt) {
  return prompt.substr(0, unicode::floor_char_boundary(prompt, kMaxSttPromptBytes));
}

// The settings hold no token, so the caller says whether one is present.
CloudStatus cloud_status(const AppConfig& config, bool token_set) {
  return CloudStatus{config.api_base_url, config.cloud_model, token_set, config.stt.quality_mode};
}

void write_settings_response(json::Writer& w, const SettingsResponse& r) {
  w.begin_object();
  w.key("config");
  write_app_config(w, r.config);
  w.key("db_degraded").boolean(r.db_degraded);
  w.key("perf_threads").unsigned_int(r.perf_threads);
  w.key("models_dir").string(r.models_dir);
  w.end_object();
}

std::string serialize_settings_response(const SettingsResponse& response) {
  json::Writer w(json::Style::Compact);
  write_settings_response(w, response);
  return w.take();
}

void write_cloud_status(json::Writer& w, const CloudStatus& s) {
  w.begin_object();
  w.key("url");
  // The key is written even when unset, whereas write_app_config leaves api_base_url out.
  if (s.url) w.string(*s.url);
  else w.null();
  w.key("model").string(s.model);
  w.key("token_set").boolean(s.token_set);
  w.key("quality_mode").boolean(s.quality_mode);
  w.end_object();
}

std::string serialize_cloud_status(const CloudStatus& status) {
  json::Writer w(json::Style::Compact);
  write_cloud_status(w, status);
  return w.take();
}

}  // namespace orlisk
