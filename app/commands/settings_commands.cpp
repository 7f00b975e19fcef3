/*
 * Answers the commands that read or change the settings, and the one that asks about a model file.
 * Readers take a copy from AppState and write it out as JSON; changers pass a function to
 * commit_settings, which applies it to the settings as they then stand. get_settings does both:
 * when the router has measured new speeds, it commits them before replying. save_settings replies
 * from the committed copy, not from the patch, so the page sees what took effect.
 */
#include "app/commands/settings_commands.h"

#include <cmath>

#include "app/commands/settings_commit.h"
#include "app/models/model_files.h"
#include "app/platform/cpu.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "core/bindings.h"
#include "core/config_json.h"
#include "core/json_write.h"
#include "core/models/model_catalog.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

// The reply of both settings commands, from settings already copied out.
shell::CommandResult settings_reply(const AppConfig& config, bool db_degraded) {
  SettingsResponse response{config, db_degraded, cpu_core_count(), models_dir().string()};
  return shell::JsonText::from_text(serialize_settings_response(response));
}

// The router's measured speeds merged into config; true when any changed.
bool merge_router_speeds(const SttRouter* router, AppConfig& config) {
  if (!router) return false;
  // Kept so that the result tells of a real difference: a merge that leaves the speeds equal
  // returns false, and get_settings then writes nothing.
  PerfRtf before = config.perf_rtf;
  merge_perf_rtf(config.perf_rtf, router->perf_snapshot());
  for (SttModelSize size : kAllSttModelSizes) {
    if (speed_changed(before.at(size), config.perf_rtf.at(size))) return true;
  }
  return false;
}

}  // namespace

bool speed_changed(const std::optional<float>& before, const std::optional<float>& after) {
  if (before.has_value() != after.has_value()) return true;
  if (!before) return false;
  // NaN compares unequal to itself, so without this line a speed that stays NaN would count as
  // changed on each get_settings and rewrite the file each time.
  if (std::isnan(*before) && std::isnan(*after)) return false;
  return *before != *after;
}

shell::CommandResult get_app_state(Program& program) {
  const AppConfig c = program.state->settings();
  json::Writer w(json::Style::Compact);
  w.begin_object();
  w.key("paused").boolean(c.paused);
  w.key("ui_language").string(wire_name(c.ui_language));
  w.key("device_id").string(c.device_id);
  w.key("rewrite_enabled").boolean(c.rewrite_enabled);
  w.key("history_enabled").boolean(c.history_enabled);
  w.key("manual_punctuation").boolean(c.manual_punctuation);
  w.key("strict_offline").boolean(c.stt.strict_offline);
  w.end_object();
  return shell::JsonText::from_text(w.take());
}

shell::CommandResult get_settings(Program& program) {
  AppState& state = *program.state;
  AppConfig config = state.settings();
  // Only a real change of a speed is written, so pages may ask often. The
  // merge is made again inside the commit, on the settings as they are then.
  if (merge_router_speeds(state.router.get(), config)) {
    Result<CommittedSettings> merged = commit_settings(
        program,
        [&state](AppConfig& next) -> Status {
          (void)merge_router_speeds(state.router.get(), next);
          return {};
        },
        // A failed save keeps the speeds in memory only.
        {.engines = false, .autostart = false, .keep_unsaved = true});
    // If the commit fails, config keeps the speeds merged above and the reply still shows them.
    if (merged) config = std::move(merged->config);
  }
  return settings_reply(config, state.db_degraded);
}

shell::CommandResult save_settings(Program& program, const ConfigPatch& patch) {
  // Checked before the commit, so a refusal leaves nothing to undo. A patch without a hotkey skips
  // this check, whatever combination is already stored.
  if (patch.hotkey_binding) {
    if (std::optional<std::string_view> name = reserved_combination(*patch.hotkey_binding)) {
      return std::unexpected(reserved_combination_message(*name));
    }
  }
  const SttRouter* router = program.state->router.get();
  // The default reach applies here, engines and autostart included: a patch can change the hotkey,
  // and the keyboard hook must then get the new one.
  Result<CommittedSettings> saved = commit_settings(program, [&](AppConfig& next) -> Status {
    if (Status applied = apply_config_patch(next, patch); !applied) {
      return fail(invalid_config_error(applied.error().message));
    }
    (void)merge_router_speeds(router, next);
    return {};
  });
  if (!saved) return std::unexpected(saved.error().outermost());
  return settings_reply(saved->config, program.state->db_degraded);
}

shell::CommandResult model_status_for(SttModelSize size) {
  // The enum value is the index, so the catalog's order must match that of SttModelSize.
  const ModelCatalogEntry& entry = model_catalog()[static_cast<std::size_t>(size)];
  json::Writer w(json::Style::Compact);
  w.begin_object();
  w.key("size").string(wire_name(size));
  w.key("filename").string(entry.file_name);
  w.key("ready").boolean(is_model_ready(size));
  w.end_object();
  return shell::JsonText::from_text(w.take());
}

shell::CommandResult get_onboarding_status(Program& program) {
  const bool completed = program.state->settings().onboarding_completed;
  json::Writer w(json::Style::Compact);
  w.begin_object().key("completed").boolean(completed).end_object();
  return shell::JsonText::from_text(w.take());
}

shell::CommandResult complete_onboarding(Program& program) {
  // Neither the engines nor the autostart entry is handed this commit, which changes just the one
  // flag.
  Result<CommittedSettings> saved = commit_settings(
      program,
      [](AppConfig& next) -> Status {
        next.onboarding_completed = true;
        return {};
      },
      {.engines = false, .autostart = false});
  if (!saved) return std::unexpected(saved.error().outermost());
  return nullptr;
}

}  // namespace orlisk
