/*
 * Turns a test phase and a progress record into their JSON form and sends that through the
 * caller's sink. emit_onboarding_progress builds the record, to_json names its phase with
 * wire_name, and no state is kept between calls.
 */
#include "app/onboarding/onboarding_events.h"

#include "app/overlay/overlay_layout.h"

namespace orlisk {

std::string_view wire_name(TestPhase phase) {
  switch (phase) {
    case TestPhase::Recording: return "recording";
    case TestPhase::LoadingModel: return "loading_model";
    case TestPhase::Transcribing: return "transcribing";
  }
  // Reached only by a value outside the enum.
  return "recording";
}

nlohmann::ordered_json to_json(const OnboardingTestProgress& p) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so these assignments fix the order of the keys.
  out["phase"] = wire_name(p.phase);
  // The level is a 32-bit float: written in its own shortest form, as the
  // overlay's level is.
  out["level"] = level_payload(p.level);
  out["remaining_secs"] = p.remaining_secs;
  out["hint"] = p.hint;
  return out;
}

void emit_onboarding_progress(const EventSink& emit, TestPhase phase, float level,
                              std::uint32_t remaining_secs, std::string_view hint) {
  emit(kTestProgressEvent, to_json(OnboardingTestProgress{phase, level, remaining_secs,
                                                          std::string(hint)}));
}

}  // namespace orlisk
