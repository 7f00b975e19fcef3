// How a change of the settings becomes live. Every command that changes them
// works on a copy: the copy is changed and saved, and only a saved copy
// replaces the settings in AppState and is handed, under its lock, to the
// parts that keep their own (the router: the local engine's pending stt
// group, the two switches, the cloud prompt; the dictation service: its
// settings and the keyboard hook's binding). With the lock gone follow, in
// this order, the pause flag and the tray's pause label (on every commit, so
// they always show the committed setting), the overlay's hotkey label and
// the autostart entry. A change or save that fails changes nothing anywhere
// (unless kept unsaved, as the tray's pause item and the measured speeds
// are).
//
//   Result<CommittedSettings> saved = commit_settings(program, [&](AppConfig& c) -> Status {
//     c.onboarding_completed = true;
//     return {};
//   });
//   if (!saved) return std::unexpected(saved.error().outermost());
//
// Thread rule: the command worker or the UI thread. Nothing here waits for
// the UI thread while AppState is held; the overlay's label, which does
// wait for it, is changed after the lock is gone.
#pragma once

#include <functional>

#include "app/program/program.h"
#include "app/state/app_state.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// What a saved change is handed to besides AppState, the pause flag and the
// tray's label.
struct CommitReach {
  bool engines = true;        // router, dictation service, hook, overlay label
  bool autostart = true;      // the session autostart entry
  bool keep_unsaved = false;  // the change holds even when the save fails
};

// Changes a copy of the settings with `change`, saves it with program.save
// (save_config when unset), then makes it live as above. Returns the
// committed settings; fails with change's error or the save's, and then
// nothing has changed (with keep_unsaved a failed save is in `saved`).
Result<CommittedSettings> commit_settings(Program& program,
                                          const std::function<Status(AppConfig&)>& change,
                                          CommitReach reach = {});

// Saves the settings through program.save, else save_config.
Status save_settings_file(Program& program, const AppConfig& config);

// Enables or disables the autostart entry as the setting says; a failure is
// logged as a warning "failed to sync autostart from settings".
void sync_autostart_logged(const AppConfig& config);

}  // namespace orlisk
