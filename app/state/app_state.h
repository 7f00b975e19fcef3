// AppState: the one shared application state: the live settings,
// the running dictation service, and the parts fixed at start-up (the store,
// the speech router, whether the store runs in memory).
//
// The rule. AppState's lock is the one most likely to hurt: the UI thread
// takes it for the tray's Pause and Quit and for SIGTERM, so whatever holds
// it holds up the whole program. Under it nothing waits: not for the UI
// thread, another thread, the network, a model file, the credential store or
// a dialog. The only slow thing done under it is one write of config.json,
// so that two writes never overlap and the file always holds a settings
// record that was live. That is why the mutex is private: the accessors
// below each do a short, fixed piece of work under it, and whatever must
// follow a change (the pause flag, the tray's label, the overlay, the pages,
// the autostart entry) comes back to the caller, who does it after the lock
// is gone. The parts fixed at start-up are const and need no lock at all.
//
//   // Wrong (the program hangs when the tray's Quit comes in meanwhile):
//   //   lock AppState; config = next; overlay->refresh_overlay(label);
//   Result<CommittedSettings> c = state.update_settings(
//       [](AppConfig& next) -> Status { next.paused = true; return {}; }, save);
//   if (!c) return c.error();                       // nothing changed
//   pause->publish(c->config.paused, c->number);    // lock already released
//   overlay->refresh_overlay(binding_label(c->config.hotkey.binding));
//
// Commits are numbered: a holder that is published after the lock is gone
// (PauseFlag) takes a publish only when it is newer than the one it has, so
// two commits published on two threads still land in commit order.
//
// Thread rule: shared by std::shared_ptr; every member may be used from any
// thread. Lock order: AppState first; while it is held, only the small locks
// of the router, the dictation service's settings and the keyboard hook are
// taken (by update_settings with engines, update_replacements,
// set_hotkey_capture), one at a time, each for a swap. PauseFlag's lock is
// never taken under it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/bindings.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class Db;
class DictationService;
class ReplacementDictionary;
class SttRouter;

// The settings as one commit left them.
struct CommittedSettings {
  AppConfig config;
  // How many commits there have been, this one included (0 before the
  // first): the larger number is the later commit.
  std::uint64_t number = 0;
  // The save's outcome; an error here only when the change was kept unsaved.
  Status saved;
};

// How AppState::update_settings makes a change live.
struct CommitOptions {
  // The change takes effect even when the save fails (the tray's pause
  // item, the measured model speeds); the failure is in `saved`.
  bool keep_unsaved = false;
  // Hand the new settings to the router (the local engine's stt group, the
  // two switches, the cloud prompt) and to the dictation service (its
  // settings and the hook's binding, which also ends a hotkey capture).
  bool engines = false;
};

class AppState {
 public:
  // Changes a copy of the settings; an error leaves the settings as they were.
  using SettingsChange = std::function<Status(AppConfig&)>;
  // Writes the settings file (save_config, or what a test puts in).
  using SettingsSave = std::function<Status(const AppConfig&)>;

  AppState(AppConfig config, std::shared_ptr<Db> db, std::shared_ptr<SttRouter> router,
           bool db_degraded);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Constant after construction: read without any lock.
  const std::shared_ptr<Db> db;             // the store (file or in memory)
  const std::shared_ptr<SttRouter> router;  // null only in tests
  const bool db_degraded;                   // the in-memory store is in use

  // A copy of the settings.
  AppConfig settings() const;
  // A copy of the settings with the number of the commit that made them.
  CommittedSettings committed() const;

  // Under the lock: copies the settings, applies change, writes the copy with
  // save and, when that worked (or regardless with keep_unsaved), makes it
  // the settings and hands it over as options say. Fails with change's error
  // or the save's; then nothing has changed. change and save run under the
  // lock and must not wait for anything but the settings file.
  Result<CommittedSettings> update_settings(const SettingsChange& change,
                                            const SettingsSave& save, CommitOptions options = {});

  // The dictation service: set by set-up once the engine runs, taken out
  // (and then stopped, with the lock gone) by the quit sequence.
  void set_dictation(std::unique_ptr<DictationService> service);
  std::unique_ptr<DictationService> take_dictation();
  bool has_dictation() const;
  // Hands the service a new dictionary (built, which takes a while, before
  // this is called); false (and nothing) without a service.
  bool update_replacements(std::shared_ptr<const ReplacementDictionary> dictionary);
  // While the settings page captures a hotkey the hook holds `inert`; ending
  // the capture hands it the configured binding again. Ending a capture that
  // never started, or any of it without a service, leaves the hook alone.
  void set_hotkey_capture(bool active, const HotkeyBinding& inert);

  // Holds the lock until the result goes: a test's stand-in for a holder
  // that takes long.
  std::unique_lock<std::mutex> test_hold_lock() const;

  // Implementation details follow.
 private:
  void hand_over_locked(const AppConfig& config);

  mutable std::mutex mu_;
  // State below is protected by mu_.
  AppConfig config_;
  std::uint64_t commits_ = 0;
  std::unique_ptr<DictationService> dictation_;
  bool hotkey_capture_ = false;  // the settings page holds the hotkey back
};

}  // namespace orlisk
