/*
 * Turns an AppConfig into the flat set of values a dictation uses, and guards one shared copy of
 * it with a mutex. A settings save replaces everything except the replacement dictionary, which is
 * carried over from the copy before it, while a dictionary change swaps only that pointer. Readers
 * take either a full snapshot, which later saves do not touch, or a single flag.
 */
#include "app/dictation/service_settings.h"

#include <utility>

namespace orlisk {

ServiceSettings build_service_settings(const AppConfig& config,
                                       std::shared_ptr<const ReplacementDictionary> replacements) {
  // A null dictionary becomes an empty one here, so readers can dereference the pointer unchecked.
  ServiceSettings s;
  s.rewrite_model = config.rewrite_model;
  s.replacements = replacements ? std::move(replacements) : ReplacementDictionary::build({});
  s.rewrite_min_words = config.rewrite_min_words;
  s.manual_punctuation = config.manual_punctuation;
  s.rewrite_enabled = config.rewrite_enabled;
  s.history_enabled = config.history_enabled;
  s.strict_offline = config.stt.strict_offline;
  s.remove_fillers = config.postprocess.remove_fillers;
  s.auto_capitalize = config.postprocess.auto_capitalize;
  s.restore_yo = config.postprocess.restore_yo;
  s.toggle_enabled = config.hotkey.toggle_enabled;
  s.streaming_enabled = config.streaming_enabled;
  return s;
}

ServiceSettings SharedServiceSettings::snapshot() const {
  std::lock_guard lock(mu_);
  return settings_;
}

void SharedServiceSettings::apply(const AppConfig& config) {
  std::lock_guard lock(mu_);
  // Built under the lock so that a concurrent set_replacements is never lost.
  settings_ = build_service_settings(config, settings_.replacements);
}

void SharedServiceSettings::set_replacements(
    std::shared_ptr<const ReplacementDictionary> dictionary) {
  // The empty dictionary is built before the lock is taken, which leaves only a pointer swap under
  // it.
  if (!dictionary) dictionary = ReplacementDictionary::build({});
  std::shared_ptr<const ReplacementDictionary> old;
  {
    std::lock_guard lock(mu_);
    old = std::exchange(settings_.replacements, std::move(dictionary));
  }
  // A large dictionary is freed here, not under the lock.
}

bool SharedServiceSettings::toggle_enabled() const {
  // Reads the one flag under the lock, which spares the caller the string copy that a snapshot
  // makes.
  std::lock_guard lock(mu_);
  return settings_.toggle_enabled;
}

bool SharedServiceSettings::streaming_enabled() const {
  std::lock_guard lock(mu_);
  return settings_.streaming_enabled;
}

}  // namespace orlisk
