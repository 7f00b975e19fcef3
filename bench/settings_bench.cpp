// Speed of the hotkey match the keyboard hook runs on every key event, of
// reading and writing the settings record, and of one commit of the
// settings: the longest AppState's lock is held, so what the tray's Pause
// and Quit may wait for on the UI thread behind a page's save.
#include <benchmark/benchmark.h>

#include "app/state/app_state.h"
#include "core/bindings.h"
#include "core/config_json.h"
#include "core/settings_file.h"
#include "support/temp_dir.h"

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

// One commit with the real save (temporary file, fsync, rename) into a
// folder of its own; goal: well within a 16 ms frame.
void BM_CommitSettingsWithSave(benchmark::State& state) {
  orlisk::test::TempDir dir;
  const auto file = dir.path() / "config.json";
  AppState app_state(default_config(), nullptr, nullptr, false);
  bool paused = false;
  for (auto _ : state) {
    paused = !paused;
    auto committed = app_state.update_settings(
        [paused](AppConfig& next) -> Status {
          next.paused = paused;
          return {};
        },
        [&file](const AppConfig& next) { return save_config_to(file, next); });
    if (!committed) state.SkipWithError(committed.error().chain().c_str());
  }
  state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_CommitSettingsWithSave)->Unit(benchmark::kMillisecond);

}  // namespace
