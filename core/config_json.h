// JSON forms of the settings record AppConfig (see core/json.h for the rules
// shared by every record).
//
// Keys in field order: schema_version, device_id, ui_language, paused,
// autostart, api_base_url, cloud_model, stt_prompt, hotkey, stt, postprocess,
// manual_punctuation, rewrite_enabled, rewrite_min_words, rewrite_model,
// history_enabled, streaming_enabled, onboarding_completed, perf_rtf.
//
// Reading: schema_version (u32), device_id, ui_language, paused and autostart
// are required; every other key takes its absent value, which differs from
// the default for rewrite_enabled (absent: false), streaming_enabled
// (absent: true) and stt.language_hint (absent inside a present `stt`: auto).
// Only api_base_url and the perf_rtf members accept null (unset). The
// record-level rules (device_id, rewrite_min_words range, a modifier) belong
// to validate_config in core/settings_file.h.
//
// Writing: api_base_url left out when unset, each perf_rtf member left out
// when unset (a non-finite speed is written as null), the hotkey's legacy
// label never written. The file form (config.json) is indented by two
// spaces; the compact form is the settings response's `config` member.
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/config.h"
#include "core/error.h"
#include "core/json.h"

namespace orlisk {

// The settings text as config.json holds it: repeated keys fail. Fails with
// the JSON reader's message.
Result<AppConfig> deserialize_app_config(std::string_view text);
// A record inside an already-parsed document. Fails with the reader's message.
Status read_app_config(const json::Value& v, json::Duplicates dup, AppConfig& out);

// The compact form.
std::string test_serialize_app_config(const AppConfig& config);
// The file form, as config.json holds it.
std::string serialize_app_config_file(const AppConfig& config);
// Writes the record as one value into a larger document.
void write_app_config(json::Writer& w, const AppConfig& config);

}  // namespace orlisk
