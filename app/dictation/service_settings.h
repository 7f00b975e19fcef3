// ServiceSettings: the dictation engine's own copy of the per-dictation
// settings, rebuilt from AppConfig on every settings save. The replacement
// dictionary is not part of AppConfig: it comes from the store through
// update_replacements, built (stemmed) once per change and shared, and
// survives every rebuild.
//
// When each member takes effect: toggle_enabled at each qualifying release,
// streaming_enabled at each start of a recording, everything else when a
// worker takes its snapshot after recognition.
//
// Thread rule: SharedServiceSettings is shared by std::shared_ptr between the
// service handle, the dictation loop and every worker; each operation holds
// its mutex only for the copy or the swap and calls nothing while holding it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/postprocess/replacement_dictionary.h"
#include "core/config.h"

namespace orlisk {

struct ServiceSettings {
  std::string rewrite_model;
  std::shared_ptr<const ReplacementDictionary> replacements;  // never null
  std::uint16_t rewrite_min_words = 0;
  bool manual_punctuation = false;
  bool rewrite_enabled = false;
  bool history_enabled = false;
  bool strict_offline = false;
  bool remove_fillers = false;
  bool auto_capitalize = false;
  bool restore_yo = false;
  bool toggle_enabled = false;
  bool streaming_enabled = false;

  bool operator==(const ServiceSettings&) const = default;
};

// The settings of the record, with the given replacement dictionary (null:
// an empty one).
ServiceSettings build_service_settings(const AppConfig& config,
                                       std::shared_ptr<const ReplacementDictionary> replacements);

class SharedServiceSettings {
 public:
  explicit SharedServiceSettings(ServiceSettings initial) : settings_(std::move(initial)) {}

  // A copy of everything (the replacement dictionary shared, not copied).
  ServiceSettings snapshot() const;
  // Rebuilds from the record, keeping the current replacement dictionary.
  void apply(const AppConfig& config);
  // Replaces the replacement dictionary (null: an empty one).
  void set_replacements(std::shared_ptr<const ReplacementDictionary> dictionary);
  bool toggle_enabled() const;
  bool streaming_enabled() const;

 private:
  // State below is protected by mu_.
  mutable std::mutex mu_;
  ServiceSettings settings_;
};

}  // namespace orlisk
