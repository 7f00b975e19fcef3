// Pausing dictation: the tray's pause item and the command set_paused keep
// three holders in step: the setting `paused` (config.json), the PauseFlag
// the dictation loop reads, and the pause item's label ("✓ Пауза" while
// paused, "Пауза" otherwise); both then send "paused-changed" with the new
// value to every window.
//
// The tray's item queues its change on the command worker, behind the
// commands already sent, so the UI thread never waits for AppState or the
// settings file: the label changes when the change lands.
//
// The tray's item always takes effect: when config.json cannot be written it
// logs "failed to save paused state", pauses or resumes all the same until
// the program ends, and tells the user in a box that does not wait that the
// choice will not survive a restart. set_paused changes the setting and the
// flag only after config.json was written: a failed save changes nothing and
// returns the save error's text. A failure to send "paused-changed" is not a
// failure.
//
// The three holders change in commit order: every commit of the settings
// (these two and every other) publishes its number with `paused` to the
// flag, which keeps the latest, and the label is always set, on the UI
// thread, from the setting as it is at that moment. So a tray click and a
// page's set_paused that race end with setting, flag and label agreeing.
//
// Thread rule: queue_pause_toggle on the UI thread; toggle_pause_from_tray
// and set_paused on the command worker (or another thread that may wait for
// the settings file; the tray's label is then changed on the UI thread,
// without waiting for it).
#pragma once

#include "app/program/program.h"
#include "app/shell/app.h"
#include "app/state/app_state.h"

namespace orlisk {

inline constexpr const char* kPauseLabel = "Пауза";
inline constexpr const char* kPausedLabel = "✓ Пауза";
inline constexpr const char* kUnsavedPauseTitle = "Орлиск — пауза не сохранена";

// The tray's pause item: queues toggle_pause_from_tray on the command
// worker. A program that has closed its worker (it is quitting) drops it.
void queue_pause_toggle(Program& program);
// What the item does there: toggles the setting, saved or not.
void toggle_pause_from_tray(Program& program);
// The command set_paused: sets the setting to paused (also when it already
// holds it). JSON null, or the save error's text.
shell::CommandResult set_paused(Program& program, bool paused);
// Labels the pause item from the setting; nothing before the tray exists.
// On the UI thread at once; from another thread posted there, not waited for.
void refresh_pause_item(Program& program);
// After a commit of the settings, with AppState's lock gone: the flag takes
// the commit's `paused` (unless a later commit got there first) and the
// label follows the setting.
void publish_pause_setting(Program& program, const CommittedSettings& committed);

}  // namespace orlisk
