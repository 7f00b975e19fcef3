/*
 * Maps the settings enumerations to their wire names by array index and back by table search,
 * selects a speed slot by model size, and builds the default record from the header's initialisers
 * plus a fresh device_id.
 */
#include "core/config.h"

#include "core/uuid.h"
#include "core/wire_names.h"

namespace orlisk {

// The index is not checked: `v` must be a declared enumerator, and each name table must keep the
// order of its enumeration.
std::string_view wire_name(UiLanguage v) { return kUiLanguageNames[static_cast<std::size_t>(v)]; }
std::string_view wire_name(LanguageHint v) {
  return kLanguageHintNames[static_cast<std::size_t>(v)];
}
std::string_view wire_name(SttModelSize v) {
  return kSttModelSizeNames[static_cast<std::size_t>(v)];
}

std::optional<UiLanguage> test_ui_language_from_wire(std::string_view name) {
  return enum_from_wire<UiLanguage>(kUiLanguageNames, name);
}
std::optional<LanguageHint> test_language_hint_from_wire(std::string_view name) {
  return enum_from_wire<LanguageHint>(kLanguageHintNames, name);
}
std::optional<SttModelSize> test_stt_model_size_from_wire(std::string_view name) {
  return enum_from_wire<SttModelSize>(kSttModelSizeNames, name);
}

std::optional<float>& PerfRtf::at(SttModelSize size) {
  switch (size) {
    case SttModelSize::Tiny: return tiny;
    case SttModelSize::Base: return base;
    case SttModelSize::Small: return small;
    case SttModelSize::Medium: break;
  }
  // Medium leaves the switch by `break`, so every path returns a reference.
  return medium;
}

// The cast is sound because the other overload only selects a member and writes nothing.
const std::optional<float>& PerfRtf::at(SttModelSize size) const {
  return const_cast<PerfRtf*>(this)->at(size);
}

std::string default_cloud_model() { return "whisper-1"; }
std::string default_rewrite_model() { return "gpt-5-nano"; }

AppConfig default_config() {
  AppConfig config;
  config.device_id = new_uuid_v7();
  config.hotkey = default_hotkey_config();
  config.cloud_model = default_cloud_model();
  config.rewrite_model = default_rewrite_model();
  return config;
}

}  // namespace orlisk
