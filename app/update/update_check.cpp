#include "app/update/update_check.h"

#include <cstdlib>
#include <mutex>

#include "app/lib/manifest.h"
#include "app/lib/shell.h"
#include "app/log/log.h"
#include "app/platform/threads.h"
#include "app/shell/autostart.h"
#include "app/shell/dialogs.h"
#include "app/state/app_state.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::update";

UpdateOutcome failed(const Error& error) {
  log::warn(kTarget, "update check failed", {log::display("error", error.chain())});
  return UpdateOutcome::Failed;
}

}  // namespace

std::string update_question(const std::string& version) {
  return "Доступна новая версия Орлиск " + version +
         ". Установить сейчас? Приложение ненадолго перезапустится.";
}

UpdateOutcome run_update_check(const UpdateCheck& check) {
  if (check.strict_offline()) {
    log::info(kTarget, "strict offline: skipping update check");
    return UpdateOutcome::Skipped;
  }
  auto config = check.updater();
  if (!config) return failed(config.error());

  auto update = check_update(*config);
  if (!update) return failed(update.error());
  if (!*update) {
    log::info(kTarget, "no update available");
    return UpdateOutcome::NoUpdate;
  }
  const AvailableUpdate& available = **update;
  log::info(kTarget, "update available", {log::text("version", available.version)});

  if (!check.ask(available.version)) {
    log::info(kTarget, "user postponed update");
    return UpdateOutcome::Postponed;
  }
  log::info(kTarget, "downloading update…");
  if (Status installed = download_and_install(*config, available); !installed) {
    return failed(installed.error());
  }
  log::info(kTarget, "update installed; restarting");
  check.restart();
  return UpdateOutcome::Installed;
}

void check_for_updates(std::shared_ptr<Shell> shell) {
  // The test desktop keeps the program off the network; this switch can only
  // turn the check off, never point it elsewhere.
  if (const char* off = std::getenv("ORLISK_NO_UPDATE_CHECK"); off && *off) {
    log::info(kTarget, "update check turned off by ORLISK_NO_UPDATE_CHECK");
    return;
  }
  UpdateCheck check;
  check.strict_offline = [shell] {
    std::lock_guard lock(shell->state->mu);
    return shell->state->config.stt.strict_offline;
  };
  check.updater = []() -> Result<UpdaterConfig> {
    auto manifest = build_manifest();
    if (!manifest) return fail(std::move(manifest).error());
    std::string exe = shell::current_executable();
    if (exe.empty()) return fail("cannot find the running program's file");
    return updater_config_from_manifest(*manifest, exe);
  };
  check.ask = [](const std::string& version) {
    return shell::ask({.title = "Орлиск — доступно обновление",
                       .text = update_question(version),
                       .kind = shell::DialogKind::Info,
                       .yes_label = "Обновить",
                       .no_label = "Позже"});
  };
  check.restart = [app = shell->app]() mutable { (void)app.restart(); };
  Status started = spawn_detached("update-check", [check = std::move(check)] {
    (void)run_update_check(check);
  });
  if (!started) (void)failed(started.error());
}

}  // namespace orlisk
