/*
 * Takes one change of the settings from a copy to the live parts. update_settings applies and
 * saves it; the pause flag, the overlay label and the autostart entry then follow from the
 * committed copy, the last two only when reach asks for them.
 */
#include "app/commands/settings_commit.h"

#include "app/commands/pause.h"
#include "app/log/log.h"
#include "app/overlay/overlay_controller.h"
#include "app/program/autostart_entry.h"
#include "core/bindings.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

constexpr const char* kSettingsTarget = "orlisk_lib::commands::settings";

}  // namespace

Status save_settings_file(Program& program, const AppConfig& config) {
  return program.save ? program.save(config) : save_config(config);
}

void sync_autostart_logged(const AppConfig& config) {
  Status synced = sync_autostart(config);
  // The settings are already committed by now, so a failure here is logged and the commit still
  // succeeds.
  if (!synced) {
    log::warn(kSettingsTarget, "failed to sync autostart from settings",
              {log::display("error", synced.error().outermost()),
               log::flag("enabled", config.autostart)});
  }
}

Result<CommittedSettings> commit_settings(Program& program,
                                          const std::function<Status(AppConfig&)>& change,
                                          CommitReach reach) {
  Result<CommittedSettings> committed = program.state->update_settings(
      change, [&program](const AppConfig& next) { return save_settings_file(program, next); },
      {.keep_unsaved = reach.keep_unsaved, .engines = reach.engines});
  // With keep_unsaved a failed save passes this test and the steps below still run; callers learn
  // of it from committed->saved.
  if (!committed) return committed;
  // AppState's lock is gone: from here on waiting for the UI thread is safe.
  publish_pause_setting(program, *committed);
  if (reach.engines && program.overlay) {
    program.overlay->refresh_overlay(binding_label(committed->config.hotkey.binding));
  }
  if (reach.autostart) sync_autostart_logged(committed->config);
  return committed;
}

}  // namespace orlisk
