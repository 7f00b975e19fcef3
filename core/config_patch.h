// The settings page's changes (ConfigPatch) and the settings commands'
// replies (SettingsResponse, CloudStatus).
//
// ConfigPatch is read from a command argument: an object (keys in any order,
// unknown keys ignored, null = absent) or an array of the 18 values in field
// order (null elements absent, shorter arrays leave the rest absent, longer
// ones fail with "invalid length 19, expected fewer elements in array").
// Any other value fails with "invalid type: ..., expected struct
// ConfigPatch". A wrong type, unknown wire name or out-of-range number fails
// the whole patch; the command then reports "invalid args `patch` for
// command `save_settings`: " followed by the reader's message.
//
// The patch never carries schema_version, device_id, paused, api_base_url,
// cloud_model, onboarding_completed, perf_rtf or the legacy hotkey label.
// It does not check the binding against the reserved combinations; the
// caller does (reserved_combination in core/bindings.h) before applying.
//
//   AppConfig copy = live;                      // a deep copy
//   auto patch = json::read_value<ConfigPatch>(arg, read_config_patch);
//   if (!patch) return error;                   // nothing changed
//   if (auto ok = apply_config_patch(copy, *patch); !ok) return ok.error();
//   save_config(copy) ... then live = copy;
//
// Thread rule: plain values and pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/bindings.h"
#include "core/config.h"
#include "core/error.h"
#include "core/json.h"

namespace orlisk {

// The longest stt_prompt kept, in UTF-8 bytes.
inline constexpr std::size_t kMaxSttPromptBytes = 780;

// The prompt's first kMaxSttPromptBytes bytes, cut on a character boundary
// (not trimmed). Both a patch and the settings file reader cut with it.
std::string_view cut_stt_prompt(std::string_view prompt);

struct ConfigPatch {
  std::optional<UiLanguage> ui_language;
  std::optional<bool> autostart;
  std::optional<SttModelSize> stt_model;
  std::optional<LanguageHint> language_hint;
  std::optional<bool> strict_offline;
  std::optional<bool> quality_mode;
  std::optional<bool> manual_punctuation;
  std::optional<bool> rewrite_enabled;
  std::optional<std::uint16_t> rewrite_min_words;
  std::optional<bool> history_enabled;
  std::optional<bool> streaming_enabled;
  std::optional<bool> remove_fillers;
  std::optional<bool> auto_capitalize;
  std::optional<bool> restore_yo;
  std::optional<HotkeyBinding> hotkey_binding;  // replaces the whole binding; key trimmed
  std::optional<bool> toggle_enabled;
  std::optional<std::string> rewrite_model;  // trimmed; ignored when blank
  std::optional<std::string> stt_prompt;     // trimmed, cut to 780 bytes

  bool operator==(const ConfigPatch&) const = default;
};

// Fails with the JSON reader's message.
Status read_config_patch(const json::Value& v, json::Duplicates dup, ConfigPatch& out);

// Writes the present keys into `config`, then validates the whole record.
// Fails with the bare validation message ("rewrite_min_words must be within
// 5..=100", "hotkey must include at least one modifier"); `config` then
// already holds the applied values, so callers patch a copy.
Status apply_config_patch(AppConfig& config, const ConfigPatch& patch);

struct SettingsResponse {
  AppConfig config;
  bool db_degraded = false;        // the store runs in memory
  std::uint32_t perf_threads = 0;  // processor cores (physical, else logical)
  std::string models_dir;          // where the model files live, for the page's note
};

struct CloudStatus {
  std::optional<std::string> url;  // written as null when unset
  std::string model;
  bool token_set = false;
  bool quality_mode = false;
};

// The cloud status of these settings, with whether a token is present.
CloudStatus cloud_status(const AppConfig& config, bool token_set);

// Compact JSON:
// {"config":{...},"db_degraded":false,"perf_threads":8,"models_dir":"/home/u/.local/share/Orlisk/models"}.
std::string serialize_settings_response(const SettingsResponse& response);
void write_settings_response(json::Writer& w, const SettingsResponse& response);
// Compact JSON: {"url":null,"model":"whisper-1","token_set":false,"quality_mode":false}.
std::string serialize_cloud_status(const CloudStatus& status);
void write_cloud_status(json::Writer& w, const CloudStatus& status);

}  // namespace orlisk
