/*
 * Keeps the live settings and the dictation service behind one mutex. A change is made on a copy,
 * saved, then stored and numbered, and if asked passed on to the router and the service while the
 * lock is still held, so hand-overs follow commit order. Callers get copies of the settings, or
 * ownership of the service, and do the slow work after the lock is gone.
 */
#include "app/state/app_state.h"

#include "app/dictation/dictation_service.h"
#include "app/stt/cloud/cloud_stt.h"
#include "app/stt/router/stt_router.h"

namespace orlisk {

AppState::AppState(AppConfig config, std::shared_ptr<Db> db_in,
                   std::shared_ptr<SttRouter> router_in, bool degraded)
    : db(std::move(db_in)),
      router(std::move(router_in)),
      db_degraded(degraded),
      config_(std::move(config)) {}

// Defined here, where DictationService is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
AppState::~AppState() = default;

AppConfig AppState::settings() const {
  std::lock_guard lock(mu_);
  return config_;
}

CommittedSettings AppState::committed() const {
  std::lock_guard lock(mu_);
  return CommittedSettings{config_, commits_, {}};
}

Result<CommittedSettings> AppState::update_settings(const SettingsChange& change,
                                                    const SettingsSave& save,
                                                    CommitOptions options) {
  std::lock_guard lock(mu_);
  AppConfig next = config_;
  if (Status changed = change(next); !changed) return fail(std::move(changed).error());
  Status saved = save(next);
  if (!saved && !options.keep_unsaved) return fail(std::move(saved).error());
  config_ = next;
  // Counts a commit whose save failed too, when keep_unsaved let it through; the first commit gets
  // number 1.
  ++commits_;
  if (options.engines) hand_over_locked(config_);
  return CommittedSettings{std::move(next), commits_, std::move(saved)};
}

// Each call below takes its part's own small lock for a swap and returns.
void AppState::hand_over_locked(const AppConfig& config) {
  if (router) {
    router->apply_stt_config(config.stt);
    router->cloud().set_cloud_prompt(config.stt_prompt);
  }
  if (dictation_) {
    dictation_->apply_dictation_settings(config);
    // The binding is handed over on every save; a capture under way ends.
    hotkey_capture_ = false;
    dictation_->update_hotkey_binding(config.hotkey.binding);
  }
}

void AppState::set_dictation(std::unique_ptr<DictationService> service) {
  std::unique_ptr<DictationService> earlier;  // goes after the lock is released
  std::lock_guard lock(mu_);
  earlier = std::exchange(dictation_, std::move(service));
}

std::unique_ptr<DictationService> AppState::take_dictation() {
  std::lock_guard lock(mu_);
  // Moving out leaves dictation_ null, so later calls behave as they do without a service.
  return std::move(dictation_);
}

bool AppState::has_dictation() const {
  std::lock_guard lock(mu_);
  return dictation_ != nullptr;
}

bool AppState::update_replacements(std::shared_ptr<const ReplacementDictionary> dictionary) {
  std::lock_guard lock(mu_);
  if (!dictation_) return false;
  dictation_->update_replacements(std::move(dictionary));
  return true;
}

void AppState::set_hotkey_capture(bool active, const HotkeyBinding& inert) {
  std::lock_guard lock(mu_);
  // A save with engines during a capture has already cleared the flag and handed over the
  // configured binding, so the end that follows stops here.
  if (!active && !hotkey_capture_) return;
  hotkey_capture_ = active;
  if (!dictation_) return;
  dictation_->update_hotkey_binding(active ? inert : config_.hotkey.binding);
}

std::unique_lock<std::mutex> AppState::test_hold_lock() const {
  return std::unique_lock(mu_);
}

}  // namespace orlisk
