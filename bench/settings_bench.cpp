// Speed of the hotkey match the keyboard hook runs on every key event, and
// of reading and writing the settings record.
#include <benchmark/benchmark.h>

#include "core/bindings.h"
#include "core/config_json.h"

namespace {

using namespace orlisk;

void BM_BindingMatchesNoKey(benchmark::State& state) {
  const HotkeyBinding binding = default_hotkey_config().binding;
  HeldKeys held;
  held.ctrl = true;
  held.meta = true;
  for (auto _ : state) benchmark::DoNotOptimize(binding_matches(held, binding));
}
BENCHMARK(BM_BindingMatchesNoKey);

void BM_BindingMatchesWithKey(benchmark::State& state) {
  const HotkeyBinding binding{{HotkeyModifier::Ctrl, HotkeyModifier::Shift}, "f9", {}};
  HeldKeys held;
  held.key = "F9";
  held.ctrl = true;
  held.shift = true;
  for (auto _ : state) benchmark::DoNotOptimize(binding_matches(held, binding));
}
BENCHMARK(BM_BindingMatchesWithKey);

void BM_ReadSettingsFile(benchmark::State& state) {
  AppConfig config = default_config();
  config.api_base_url = "https://api.example/v1";
  config.perf_rtf.small = 0.42f;
  const std::string text = serialize_app_config_file(config);
  for (auto _ : state) benchmark::DoNotOptimize(deserialize_app_config(text));
}
BENCHMARK(BM_ReadSettingsFile);

void BM_WriteSettingsFile(benchmark::State& state) {
  const AppConfig config = default_config();
  for (auto _ : state) benchmark::DoNotOptimize(serialize_app_config_file(config));
}
BENCHMARK(BM_WriteSettingsFile);

}  // namespace
