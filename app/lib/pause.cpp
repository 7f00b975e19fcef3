#include "app/lib/pause.h"

#include "app/lib/logging.h"
#include "app/log/log.h"
#include "app/platform/ui_thread.h"
#include "app/shell/dialogs.h"
#include "app/shell/tray.h"
#include "app/state/app_state.h"
#include "app/state/pause_flag.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

// Saves a copy with paused set and makes it live when the save worked, or
// regardless when keep_unsaved. Holds AppState for the save so writes of
// config.json never overlap.
Status commit_paused(Shell& shell, bool paused, bool keep_unsaved) {
  std::lock_guard lock(shell.state->mu);
  AppConfig next = shell.state->config;
  next.paused = paused;
  Status saved = shell.save ? shell.save(next) : save_config(next);
  if (saved || keep_unsaved) shell.state->config = std::move(next);
  return saved;
}

// The box's text after the tray could not save paused: what took effect,
// the save error, and what the next start brings back.
std::string unsaved_pause_text(bool paused, const std::string& error) {
  return std::string(paused ? "Диктовка приостановлена" : "Диктовка возобновлена") +
         ", но сохранить этот выбор не удалось:\n" + error +
         "\n\nПосле перезапуска программы диктовка снова будет " +
         (paused ? "включена." : "на паузе.");
}

// The flag and the label follow the committed setting; the pages are told.
void publish_paused(Shell& shell, bool paused) {
  if (shell.pause) shell.pause->set(paused);
  refresh_pause_item(shell);
  (void)shell.app.emit("paused-changed", paused);
}

}  // namespace

void toggle_pause_from_tray(Shell& shell) {
  bool next;
  {
    std::lock_guard lock(shell.state->mu);
    next = !shell.state->config.paused;
  }
  // Pausing is how a user stops the microphone, so the choice takes effect
  // even when it cannot be saved; the user is told it will not survive a
  // restart.
  Status saved = commit_paused(shell, next, /*keep_unsaved=*/true);
  if (!saved) {
    log::error(kLogTarget, "failed to save paused state",
               {log::display("error", saved.error().outermost())});
    (void)shell::show_message({.title = kUnsavedPauseTitle,
                               .text = unsaved_pause_text(next, saved.error().outermost()),
                               .kind = shell::DialogKind::Warning});
  }
  publish_paused(shell, next);
  log::info(kLogTarget, "dictation pause toggled", {log::flag("paused", next)});
}

shell::CommandResult set_paused(Shell& shell, bool paused) {
  Status saved = commit_paused(shell, paused, /*keep_unsaved=*/false);
  if (!saved) return std::unexpected(saved.error().outermost());
  publish_paused(shell, paused);
  return nullptr;
}

void refresh_pause_item(Shell& shell) {
  bool paused;
  {
    std::lock_guard lock(shell.state->mu);
    paused = shell.state->config.paused;
  }
  // The command runs on the command worker; the tray lives on the UI thread
  // (run there directly when called from it).
  (void)run_on_ui_void([&shell, paused] {
    if (shell.tray) (void)shell.tray->set_item_label("pause", paused ? kPausedLabel : kPauseLabel);
  });
}

}  // namespace orlisk
