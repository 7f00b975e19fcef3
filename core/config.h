// The settings record AppConfig: its nested records, enumerations and
// defaults. The record is a plain value that owns its texts; copies are
// independent. Its JSON forms are in core/config_json.h, the settings file's
// lifecycle in core/settings_file.h, the data directory in core/data_dir.h.
//
// Member initialisers hold the defaults of default_config(), except that
// device_id is empty here (default_config makes a new one on each call).
// The default schema_version is the current one: a record made from the
// defaults needs no migration, so saving it can never make the next start
// run the old-version steps over what the user chose meanwhile.
// The reader's values for absent keys differ in three places: an absent
// `rewrite_enabled` is false, an absent `streaming_enabled` is true, and an
// `stt` object without `language_hint` gives auto.
//
// Thread rule: plain values and pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bindings.h"

namespace orlisk {

// The settings file layout that migration brings every older file to.
inline constexpr std::uint32_t kCurrentSchemaVersion = 6;

enum class UiLanguage : std::uint8_t { Ru = 0, En = 1 };
enum class LanguageHint : std::uint8_t { Auto = 0, Ru = 1, En = 2 };
// The value indexes the model catalogue and the router's speed memo.
enum class SttModelSize : std::uint8_t { Tiny = 0, Base = 1, Small = 2, Medium = 3 };

// Wire names (the JSON texts), indexed by the enumerations' values.
inline constexpr std::array<std::string_view, 2> kUiLanguageNames{"ru", "en"};
inline constexpr std::array<std::string_view, 3> kLanguageHintNames{"auto", "ru", "en"};
inline constexpr std::array<std::string_view, 4> kSttModelSizeNames{"tiny", "base", "small",
                                                                    "medium"};
inline constexpr std::array<SttModelSize, 4> kAllSttModelSizes{
    SttModelSize::Tiny, SttModelSize::Base, SttModelSize::Small, SttModelSize::Medium};

std::string_view wire_name(UiLanguage v);
std::string_view wire_name(LanguageHint v);
std::string_view wire_name(SttModelSize v);
// The value for an exact (case-sensitive) wire name; none for any other text.
std::optional<UiLanguage> test_ui_language_from_wire(std::string_view name);
std::optional<LanguageHint> test_language_hint_from_wire(std::string_view name);
std::optional<SttModelSize> test_stt_model_size_from_wire(std::string_view name);

struct SttConfig {
  SttModelSize model = SttModelSize::Small;
  LanguageHint language_hint = LanguageHint::Ru;
  bool strict_offline = false;  // no cloud, streaming, rewrite or update check
  bool quality_mode = false;    // the cloud goes first when available

  bool operator==(const SttConfig&) const = default;
};

struct PostprocessConfig {
  bool remove_fillers = true;
  bool auto_capitalize = true;
  bool restore_yo = true;

  bool operator==(const PostprocessConfig&) const = default;
};

// Measured real-time factor of the local engine per model size (recognition
// time / audio duration); unset until measured.
struct PerfRtf {
  std::optional<float> tiny;
  std::optional<float> base;
  std::optional<float> small;
  std::optional<float> medium;

  std::optional<float>& at(SttModelSize size);
  const std::optional<float>& at(SttModelSize size) const;

  bool operator==(const PerfRtf&) const = default;
};

struct AppConfig {
  std::uint32_t schema_version = kCurrentSchemaVersion;
  std::string device_id;  // UUID v7 text; validation refuses a blank one
  UiLanguage ui_language = UiLanguage::Ru;
  bool paused = false;
  bool autostart = true;
  std::optional<std::string> api_base_url;  // unset: no cloud service configured
  std::string cloud_model = "whisper-1";
  std::string stt_prompt;
  HotkeyConfig hotkey;
  SttConfig stt;
  PostprocessConfig postprocess;
  bool manual_punctuation = false;
  bool rewrite_enabled = true;
  std::uint16_t rewrite_min_words = 8;  // validation: 5..=100
  std::string rewrite_model = "gpt-5-nano";
  bool history_enabled = true;
  bool streaming_enabled = false;
  bool onboarding_completed = false;
  PerfRtf perf_rtf;

  bool operator==(const AppConfig&) const = default;
};

// The defaults, with a new device_id (UUID v7) on each call.
AppConfig default_config();
// "whisper-1": the cloud transcription model when none is configured.
std::string default_cloud_model();
// "gpt-5-nano": the rewrite model when none is configured.
std::string default_rewrite_model();

}  // namespace orlisk
