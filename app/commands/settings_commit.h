// How a change of the settings becomes live. Every command that changes them
// works on a copy: the copy is changed and saved, and only a saved copy
// replaces the settings in AppState and is handed to the parts that keep
// their own: the router (the local engine's pending stt group, the two
// switches, the cloud client's prompt and endpoint), the dictation service
// (its settings and the keyboard hook's binding) and the overlay's hotkey
// label; the autostart entry follows after AppState is released. A change
// or save that fails changes nothing anywhere.
//
//   Result<AppConfig> saved = commit_settings(shell, [&](AppConfig& c) -> Status {
//     c.onboarding_completed = true;
//     return {};
//   });
//   if (!saved) return std::unexpected(saved.error().outermost());
//
// Thread rule: the command worker or the UI thread; AppState is held for the
// change, the save (so two writes of config.json never overlap) and the
// hand-over.
#pragma once

#include <functional>

#include "app/lib/shell.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// What a saved change is handed to besides AppState.
struct CommitReach {
  bool engines = true;    // router, dictation service, hook, overlay label
  bool autostart = true;  // the session autostart entry
};

// Changes a copy of the settings with `change`, saves it with shell.save
// (save_config when unset), then makes it live as above. Returns the saved
// settings; fails with change's error or the save's, and then nothing has
// changed.
Result<AppConfig> commit_settings(Shell& shell, const std::function<Status(AppConfig&)>& change,
                                  CommitReach reach = {});

// Saves the settings through shell.save, else save_config.
Status save_settings_file(Shell& shell, const AppConfig& config);

// Enables or disables the autostart entry as the setting says; a failure is
// logged as a warning "failed to sync autostart from settings".
void sync_autostart_logged(const AppConfig& config);

}  // namespace orlisk
