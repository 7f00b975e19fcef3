// libFuzzer target for the settings reader (config.json text) and the
// settings patch reader (a command argument). Besides not crashing, it
// checks what must always hold:
// - a settings text that reads writes back, in both forms, to text that
//   reads as the same record (the legacy label and non-finite speeds aside);
// - a parsed document written out compactly parses back equal;
// - a patch that reads and applies leaves a record that validates and
//   round-trips.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/config_json.h"
#include "core/config_patch.h"
#include "core/json.h"
#include "core/settings_file.h"
#include "core/unicode.h"

namespace {

using namespace orlisk;

void check(bool ok) {
  if (!ok) std::abort();
}

// What writing loses by design.
AppConfig normalized(AppConfig c) {
  c.hotkey.label.reset();
  for (SttModelSize size : kAllSttModelSizes) {
    auto& speed = c.perf_rtf.at(size);
    if (speed && !std::isfinite(*speed)) speed.reset();
  }
  return c;
}

void settings_round_trip(std::string_view text) {
  auto config = deserialize_app_config(text);
  if (!config) {
    check(!config.error().message.empty());
    check(unicode::is_valid_utf8(config.error().message));
    return;
  }
  const AppConfig expected = normalized(*config);
  for (const std::string& written :
       {test_serialize_app_config(*config), serialize_app_config_file(*config)}) {
    check(unicode::is_valid_utf8(written));
    auto back = deserialize_app_config(written);
    check(back.has_value());
    check(*back == expected);
  }
  AppConfig migrated = *config;
  migrate_config(migrated);
  check(migrated.schema_version >= kCurrentSchemaVersion);
  check(!migrate_config(migrated));  // a second run finds nothing to do
}

void value_round_trip(const json::Value& v) {
  auto back = json::parse(json::write(v, json::Style::Compact));
  check(back.has_value());
  check(*back == v);
}

void patch_apply(const json::Value& v) {
  auto patch = json::read_value<ConfigPatch>(v, read_config_patch);
  if (!patch) {
    check(unicode::is_valid_utf8(patch.error().message));
    return;
  }
  AppConfig config = default_config();
  if (!apply_config_patch(config, *patch)) return;
  check(validate_config(config).has_value());
  check(config.stt_prompt.size() <= kMaxSttPromptBytes);
  check(unicode::is_valid_utf8(config.stt_prompt));
  auto back = deserialize_app_config(serialize_app_config_file(config));
  check(back.has_value() && *back == config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  settings_round_trip(text);
  auto doc = json::parse(text);
  if (doc) {
    value_round_trip(*doc);
    patch_apply(*doc);
  }
  return 0;
}
