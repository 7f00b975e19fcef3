// The settings commands and the onboarding flag:
//
//   get_settings    -> SettingsResponse {config, db_degraded, perf_threads,
//                      models_dir}; stores the router's newest measured
//                      model speeds in config.json when one changed.
//   save_settings   (patch) -> SettingsResponse, or the refusal of a reserved
//                      hotkey ("Сочетание «Alt+Tab» зарезервировано системой
//                      — выберите другое."), the validation error ("invalid
//                      config: ...") or the save error.
//   model_status_for (size) -> {size, filename, ready}; never fails.
//   get_app_state   -> {paused, ui_language, device_id, rewrite_enabled,
//                      history_enabled, manual_punctuation, strict_offline}.
//   get_onboarding_status -> {completed}.
//   complete_onboarding -> null, or the save error.
//
// models_dir (the folder that holds the model files) is the settings
// page's own addition to the reply: it names the real folder in its note.
//
// Changes go through commit_settings (settings_commit.h): a failed save
// changes nothing anywhere.
//
// Thread rule: the command worker; model_status_for on any thread (it locks
// nothing).
#pragma once

#include "app/program/program.h"
#include "app/shell/app.h"
#include "core/config.h"
#include "core/config_patch.h"

namespace orlisk {

shell::CommandResult get_app_state(Program& program);
shell::CommandResult get_settings(Program& program);
shell::CommandResult save_settings(Program& program, const ConfigPatch& patch);
shell::CommandResult model_status_for(SttModelSize size);
shell::CommandResult get_onboarding_status(Program& program);
shell::CommandResult complete_onboarding(Program& program);

// Whether two measured speeds differ: one set and the other not, or both
// set to different values. Two NaNs are the same measurement.
bool speed_changed(const std::optional<float>& before, const std::optional<float>& after);

}  // namespace orlisk
