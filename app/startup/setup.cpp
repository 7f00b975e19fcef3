#include "app/startup/setup.h"

#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/log/log.h"
#include "app/overlay/overlay_controller.h"
#include "app/platform/x11/x11_key_sender.h"
#include "app/postprocess/replacement_dictionary.h"
#include "app/program/autostart_entry.h"
#include "app/program/logging.h"
#include "app/shell/dialogs.h"
#include "app/startup/liveness.h"
#include "app/startup/start_dictation_service.h"
#include "app/startup/tray_menu.h"
#include "app/startup/windows.h"
#include "app/state/app_state.h"
#include "app/update/update_check.h"
#include "core/bindings.h"
#include "core/data_dir.h"

namespace orlisk {

void show_database_error_dialog(const std::string& text) {
  (void)shell::show_message({.title = "Орлиск — база данных недоступна",
                             .text = text,
                             .kind = shell::DialogKind::Warning});
}

std::string config_error_text(const Error& error, const std::filesystem::path& path) {
  return "Не удалось прочитать настройки:\n" + error.outermost() + "\n\nФайл: " + path.string() +
         "\n\nПриложение работает с настройками по умолчанию. Файл не изменён; перед первым "
         "сохранением настроек он будет переименован в " + path.filename().string() +
         ".broken-<дата и время UTC> в той же папке, чтобы прежние настройки можно было "
         "восстановить.";
}

void show_config_error_dialog(const std::string& text) {
  (void)shell::show_message({.title = "Орлиск — настройки не прочитаны",
                             .text = text,
                             .kind = shell::DialogKind::Warning});
}

std::string history_error_text(const std::string& error, const std::filesystem::path& path) {
  return "Не удалось сохранить диктовку в историю:\n" + error + "\n\nФайл: " + path.string() +
         "\n\nТекст вставлен, но история не пополняется, пока причина не устранена "
         "(например, диск заполнен или файл доступен только для чтения).";
}

void release_stuck_keys() {
  auto released = release_keys_held_by_xtest();
  if (!released) {
    log::warn(kLogTarget, "cannot release keys left held",
              {log::display("error", released.error().chain())});
  } else if (*released > 0) {
    log::warn(kLogTarget, "released keys left held by an earlier process",
              {log::num("count", *released)});
  }
}

AppConfig settings_for_unread_file() {
  AppConfig config = default_config();
  config.autostart = autostart_entry_present();
  return config;
}

Status setup_app(std::shared_ptr<Program> program, std::optional<std::string> db_error_text,
                 std::shared_ptr<SttRouter> router, std::optional<std::string> config_error) {
  AppState& state = *program->state;
  // The error boxes do not wait; set-up goes on while they are shown.
  if (db_error_text) show_database_error_dialog(*db_error_text);
  if (config_error) show_config_error_dialog(*config_error);

  // The tray and the quit signals; only the tray can fail set-up.
  if (Status tray = build_tray(*program); !tray) return tray;
  install_quit_signals(program);

  // While the user's settings could not be read, the defaults stay
  // inside the program: a broken file must not turn autostart back on.
  // The entry is written with no lock held.
  const AppConfig config = state.settings();
  const std::shared_ptr<Db> db = state.db;
  if (config_error) {
    log::warn(kLogTarget, "settings not read; the autostart entry is left as it is",
              {log::flag("present", autostart_entry_present())});
  } else {
    (void)sync_autostart(config);
  }

  // The engine; without it the program runs on without dictation. An
  // earlier process killed in the middle of a paste may have left its keys
  // held in the X server: the hotkey could never match and autorepeat types.
  release_stuck_keys();
  auto history_failed = [db_path = data_dir() / "orlisk.db"](const std::string& error) {
    (void)shell::show_message({.title = "Орлиск — история не сохраняется",
                               .text = history_error_text(error, db_path),
                               .kind = shell::DialogKind::Warning});
  };
  auto service =
      start_dictation_service(program->overlay, program->pause, router, db, config, history_failed);
  if (!service) {
    log::error(kLogTarget, "failed to start dictation service",
               {log::display("error", service.error().outermost())});
  } else {
    // The dictionary is read and stemmed before the service is handed to
    // AppState.
    std::vector<ReplacementPair> pairs;
    if (auto entries = db->list_replacements()) {
      for (auto& e : *entries) pairs.push_back({std::move(e.heard), std::move(e.replacement)});
    }
    (*service)->update_replacements(ReplacementDictionary::build(pairs));
    state.set_dictation(std::move(*service));
  }

  // The overlay comes up resting, with the hotkey's label.
  program->overlay->set_overlay_state(OverlayState::Active, 0.0f);
  program->overlay->refresh_overlay(binding_label(config.hotkey.binding));

  // First run: the onboarding window.
  if (!state.settings().onboarding_completed) {
    (void)build_window(program->app, "onboarding", "/onboarding");
    if (auto w = program->app.get_window("onboarding")) {
      (void)w->show();
      (void)w->set_focus();
    }
  }

  // The watchdog's lines in the log stop when the event loop does.
  (void)start_main_thread_watchdog();

  // The update check: one pass in the background; nothing waits for it.
  check_for_updates(program);
  return {};
}

}  // namespace orlisk
