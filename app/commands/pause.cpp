#include "app/commands/pause.h"

#include <optional>
#include <string>

#include "app/commands/settings_commit.h"
#include "app/dictation/pause_flag.h"
#include "app/log/log.h"
#include "app/platform/ui_thread.h"
#include "app/program/command_lane.h"
#include "app/program/logging.h"
#include "app/shell/dialogs.h"
#include "app/shell/tray.h"
#include "app/state/app_state.h"

namespace orlisk {
namespace {

// The box's text after the tray could not save paused: what took effect,
// the save error, and what the next start brings back.
std::string unsaved_pause_text(bool paused, const std::string& error) {
  return std::string(paused ? "Диктовка приостановлена" : "Диктовка возобновлена") +
         ", но сохранить этот выбор не удалось:\n" + error +
         "\n\nПосле перезапуска программы диктовка снова будет " +
         (paused ? "включена." : "на паузе.");
}

void label_from_setting(Program& program) {
  if (!program.tray) return;
  const bool paused = program.state->settings().paused;
  (void)program.tray->set_item_label("pause", paused ? kPausedLabel : kPauseLabel);
}

}  // namespace

void queue_pause_toggle(Program& program) {
  // The task holds a share of the program: the worker may still run it
  // while the program ends.
  Status queued = program.command_lane->post(
      [self = program.shared_from_this()] { toggle_pause_from_tray(*self); });
  if (!queued) {
    log::warn(kLogTarget, "pause not toggled", {log::display("error", queued.error().message)});
  }
}

void toggle_pause_from_tray(Program& program) {
  // Pausing is how a user stops the microphone, so the choice takes effect
  // even when it cannot be saved; the user is told it will not survive a
  // restart. The toggle reads and flips the setting in one commit, so two
  // quick clicks never flip from the same value.
  Result<CommittedSettings> committed = commit_settings(
      program,
      [](AppConfig& next) -> Status {
        next.paused = !next.paused;
        return {};
      },
      {.engines = false, .autostart = false, .keep_unsaved = true});
  if (!committed) return;  // the change itself cannot fail
  const bool paused = committed->config.paused;
  // Logged before anyone is told, so whoever sees the box or the event
  // finds the line already written.
  std::optional<std::string> unsaved;
  if (!committed->saved) {
    unsaved = committed->saved.error().outermost();
    log::error(kLogTarget, "failed to save paused state", {log::display("error", *unsaved)});
  }
  log::info(kLogTarget, "dictation pause toggled", {log::flag("paused", paused)});
  if (unsaved) {
    (void)shell::show_message({.title = kUnsavedPauseTitle,
                               .text = unsaved_pause_text(paused, *unsaved),
                               .kind = shell::DialogKind::Warning});
  }
  (void)program.app.emit("paused-changed", paused);
}

shell::CommandResult set_paused(Program& program, bool paused) {
  Result<CommittedSettings> committed = commit_settings(
      program,
      [paused](AppConfig& next) -> Status {
        next.paused = paused;
        return {};
      },
      {.engines = false, .autostart = false});
  if (!committed) return std::unexpected(committed.error().outermost());
  (void)program.app.emit("paused-changed", paused);
  return nullptr;
}

void refresh_pause_item(Program& program) {
  if (on_ui_thread()) return label_from_setting(program);
  // The label is read from the setting when the task runs: whichever of
  // several posted refreshes runs last shows the last commit.
  Program* s = &program;  // the Program lives as long as the loop that runs this
  (void)post_to_ui([s] { label_from_setting(*s); });
}

void publish_pause_setting(Program& program, const CommittedSettings& committed) {
  if (program.pause) program.pause->publish(committed.config.paused, committed.number);
  refresh_pause_item(program);
}

}  // namespace orlisk
