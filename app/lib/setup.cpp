#include "app/lib/setup.h"

#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/start_dictation_service.h"
#include "app/lib/liveness.h"
#include "app/lib/logging.h"
#include "app/lib/tray_menu.h"
#include "app/lib/windows.h"
#include "app/log/log.h"
#include "app/overlay/overlay_controller.h"
#include "app/shell/autostart.h"
#include "app/shell/dialogs.h"
#include "app/state/app_state.h"
#include "app/update/update_check.h"
#include "core/bindings.h"

namespace orlisk {

void show_database_error_dialog(const std::string& text) {
  (void)shell::show_message({.title = "Орлиск — база данных недоступна",
                             .text = text,
                             .kind = shell::DialogKind::Warning});
}

Status sync_autostart(const AppConfig& config) {
  if (config.autostart) {
    return shell::enable_autostart({.name = "Orlisk", .exe = shell::current_executable()});
  }
  return shell::disable_autostart("Orlisk");
}

Status setup_app(std::shared_ptr<Shell> shell, std::optional<std::string> db_error_text,
                 std::shared_ptr<SttRouter> router) {
  AppState& state = *shell->state;
  // 1. The box does not wait; set-up goes on while it is shown.
  if (db_error_text) show_database_error_dialog(*db_error_text);

  // 2. Only the tray can fail set-up.
  if (Status tray = build_tray(*shell); !tray) return tray;

  // 3.
  {
    std::lock_guard lock(state.mu);
    (void)sync_autostart(state.config);
  }

  // 4.
  AppConfig config;
  std::shared_ptr<Db> db;
  {
    std::lock_guard lock(state.mu);
    config = state.config;
    db = state.db;
  }

  // 5. The engine; without it the program runs on without dictation.
  auto service = start_dictation_service(shell->overlay, shell->pause, router, db, config);
  if (!service) {
    log::error(kLogTarget, "failed to start dictation service",
               {log::display("error", service.error().outermost())});
  } else {
    std::lock_guard lock(state.mu);
    state.dictation = std::move(*service);
    std::vector<ReplacementPair> pairs;
    if (auto entries = state.db->list_replacements()) {
      for (auto& e : *entries) pairs.push_back({e.heard, e.replacement});
    }
    state.dictation->update_replacements(std::move(pairs));
  }

  // 6, 7. The overlay comes up resting, with the hotkey's label.
  shell->overlay->set_overlay_state(OverlayState::Active, 0.0f);
  shell->overlay->refresh_overlay(binding_label(config.hotkey.binding));

  // 8. First run: the onboarding window.
  bool onboarded;
  {
    std::lock_guard lock(state.mu);
    onboarded = state.config.onboarding_completed;
  }
  if (!onboarded) {
    (void)build_window(shell->app, "onboarding", "/onboarding");
    if (auto w = shell->app.get_window("onboarding")) {
      (void)w->show();
      (void)w->set_focus();
    }
  }

  // 9.
  (void)start_main_thread_watchdog();

  // 10. One pass in the background; nothing waits for it.
  check_for_updates(shell);
  return {};
}

}  // namespace orlisk
