// AppState: the one shared application state, behind one mutex, that the
// shell's commands lock first. The engine itself never locks it: it is
// started with copies and shared parts, and the commands push changes into
// it (apply_dictation_settings, update_replacements).
//
//   auto state = std::make_shared<AppState>(config, db, router);
//   { std::lock_guard lock(state->mu); state->dictation = std::move(service); }
//
// Thread rule: shared by std::shared_ptr; every member below mu is read and
// written with mu held. Take it before PauseFlag's, never while holding it.
#pragma once

#include <memory>
#include <mutex>

#include "core/config.h"

namespace orlisk {

class Db;
class DictationService;
class SttRouter;

struct AppState {
  AppState(AppConfig config, std::shared_ptr<Db> db, std::shared_ptr<SttRouter> router,
           bool db_degraded);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::mutex mu;
  // State below is protected by mu.
  AppConfig config;
  std::unique_ptr<DictationService> dictation;  // set by set-up; taken out at quit
  std::shared_ptr<Db> db;
  std::shared_ptr<SttRouter> router;
  bool db_degraded = false;  // the in-memory store is in use
  bool hotkey_capture = false;  // the settings page holds the hotkey back
};

}  // namespace orlisk
