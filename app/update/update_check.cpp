/*
 * Carries one update pass from the offline setting to the restart, and handles what a broken
 * update leaves behind. run_update_check fixes the order of the steps and reaches settings,
 * configuration, dialog and restart only through the functions stored in UpdateCheck.
 * check_for_updates fills those in for the real program and hands the pass to a detached thread,
 * so each of them must work away from the calling thread and possibly during shutdown.
 */
#include "app/update/update_check.h"

#include <cstdlib>
#include <mutex>

#include "app/log/log.h"
#include "app/platform/threads.h"
#include "app/program/manifest.h"
#include "app/program/program.h"
#include "app/shell/autostart.h"
#include "app/shell/dialogs.h"
#include "app/state/app_state.h"
#include "app/update/program_file.h"
#include "core/posix_file.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::update";

// Logs the error and yields the outcome in one expression, so a failing step can simply return it.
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
  // Asked before the configuration is built and the check is made, so an offline pass ends without
  // either.
  if (check.strict_offline()) {
    log::info(kTarget, "strict offline: skipping update check");
    return UpdateOutcome::Skipped;
  }
  auto config = check.updater();
  if (!config) return failed(config.error());

  auto update = check_update(*config);
  if (!update) return failed(update.error());
  // Two layers: the Result says whether the check worked, and the value inside is empty when there
  // is nothing to install.
  if (!*update) {
    log::info(kTarget, "no update available");
    return UpdateOutcome::NoUpdate;
  }
  // Refers into update, which therefore has to live until the download is finished.
  const AvailableUpdate& available = **update;
  log::info(kTarget, "update available", {log::text("version", available.version)});
  // Tested before the question, so the user is not offered an update that could not be put in
  // place, and nothing is downloaded for it.
  if (Status replaceable = check_replaceable(config->target); !replaceable) {
    log::warn(kTarget, "update not offered: this program's file cannot be replaced",
              {log::text("version", available.version),
               log::display("error", replaceable.error().chain())});
    return UpdateOutcome::CannotInstall;
  }

  if (!check.ask(available.version)) {
    log::info(kTarget, "user postponed update");
    return UpdateOutcome::Postponed;
  }
  log::info(kTarget, "downloading update…");
  // A failure returns before the restart, which is reached only when the new file has been
  // installed.
  if (Status installed = download_and_install(*config, available); !installed) {
    return failed(installed.error());
  }
  log::info(kTarget, "update installed; restarting");
  check.restart();
  return UpdateOutcome::Installed;
}

void remove_update_leftovers(const std::filesystem::path& program) {
  for (const auto& path : remove_stale_update_files(program)) {
    log::info(kTarget, "removed an interrupted update's file", {log::display("path", path.string())});
  }
}

bool put_back_running_program(const std::filesystem::path& program, int error) {
  log::error(kTarget, "the updated program could not be started; putting the previous one back",
             {log::display("error", system_error_text(error)),
              log::display("path", program.string())});
  // Copies the executable of the calling process, so this helps only while that process still runs
  // the previous program.
  if (Status back = restore_running_program(program); !back) {
    log::error(kTarget, "the previous program could not be put back",
               {log::display("error", back.error().chain())});
    return false;
  }
  return true;
}

void check_for_updates(std::shared_ptr<Program> program) {
  // The test desktop keeps the program off the network; this switch can only
  // turn the check off, never point it elsewhere.
  if (const char* off = std::getenv("ORLISK_NO_UPDATE_CHECK"); off && *off) {
    // Any non-empty value gets here, even "0"; a variable that is set but empty leaves the check
    // on.
    log::info(kTarget, "update check turned off by ORLISK_NO_UPDATE_CHECK");
    return;
  }
  UpdateCheck check;
  // The pass may still run at quit: it does not keep the program alive, and
  // once the program has gone it counts as offline.
  check.strict_offline = [weak = std::weak_ptr<Program>(program)] {
    // The lock holds the program for the length of this call, so it cannot go away between the
    // null test and the reading of its settings.
    std::shared_ptr<Program> p = weak.lock();
    return !p || p->state->settings().stt.strict_offline;
  };
  // Captures nothing and does its work when the pass calls it, so a missing manifest or executable
  // path is reported as a failed check.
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
  // Holds a copy of app and not the Program itself, in keeping with the weak pointer above.
  check.restart = [app = program->app]() mutable { (void)app.restart(); };
  // The functions move into the thread's closure because this call returns while the pass may
  // still be running.
  Status started = spawn_detached("update-check", [check = std::move(check)] {
    (void)run_update_check(check);
  });
  // When no thread could be started, the pass has not run; logging is all that happens, and the
  // caller is not told.
  if (!started) (void)failed(started.error());
}

}  // namespace orlisk
