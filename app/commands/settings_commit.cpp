#include "app/commands/settings_commit.h"

#include "app/dictation/dictation_service.h"
#include "app/lib/setup.h"
#include "app/log/log.h"
#include "app/overlay/overlay_controller.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "core/bindings.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

constexpr const char* kSettingsTarget = "orlisk_lib::commands::settings";

// Hands saved settings to the parts that keep their own copy. AppState held.
void hand_over_locked(Shell& shell, AppState& state, const AppConfig& config) {
  if (state.router) {
    state.router->apply_stt_config(config.stt);
    state.router->cloud().set_cloud_prompt(config.stt_prompt);
  }
  if (state.dictation) {
    state.dictation->apply_dictation_settings(config);
    state.dictation->update_hotkey_binding(config.hotkey.binding);
  }
  if (shell.overlay) shell.overlay->refresh_overlay(binding_label(config.hotkey.binding));
}

}  // namespace

Status save_settings_file(Shell& shell, const AppConfig& config) {
  return shell.save ? shell.save(config) : save_config(config);
}

void sync_autostart_logged(const AppConfig& config) {
  Status synced = sync_autostart(config);
  if (!synced) {
    log::warn(kSettingsTarget, "failed to sync autostart from settings",
              {log::display("error", synced.error().outermost()),
               log::flag("enabled", config.autostart)});
  }
}

Result<AppConfig> commit_settings(Shell& shell, const std::function<Status(AppConfig&)>& change,
                                  CommitReach reach) {
  AppConfig saved;
  {
    std::lock_guard lock(shell.state->mu);
    AppConfig next = shell.state->config;
    if (Status changed = change(next); !changed) return fail(std::move(changed).error());
    if (Status written = save_settings_file(shell, next); !written) {
      return fail(std::move(written).error());
    }
    shell.state->config = next;
    if (reach.engines) hand_over_locked(shell, *shell.state, next);
    saved = std::move(next);
  }
  if (reach.autostart) sync_autostart_logged(saved);
  return saved;
}

}  // namespace orlisk
