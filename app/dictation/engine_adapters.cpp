/*
 * Forwards the dictation engine's recognition and insertion calls to the speech router, the key
 * sender and the desktop query, handing their errors back unchanged and reducing a cloud
 * transcript to its text.
 */
#include "app/dictation/engine_adapters.h"

#include "app/inject/inject_text.h"
#include "app/platform/x11/foreground_app.h"
#include "app/stt/local/local_stt.h"
#include "app/stt/router/new_router.h"

namespace orlisk {

std::string_view model_size_display_name(SttModelSize size) {
  switch (size) {
    case SttModelSize::Tiny: return "Tiny";
    case SttModelSize::Base: return "Base";
    case SttModelSize::Small: return "Small";
    case SttModelSize::Medium: return "Medium";
  }
  // Reached only by a value not listed above, so the caller still gets a name.
  return "Small";
}

RouterRecognizer::RouterRecognizer(std::shared_ptr<SttRouter> router, SttModelSize configured)
    : router_(std::move(router)), model_(configured) {}

Result<Transcript> RouterRecognizer::route_transcription(std::span<const std::int16_t> samples,
                                                         std::uint64_t duration_ms) {
  return router_->route_transcription(samples, duration_ms);
}

bool RouterRecognizer::cloud_available() { return router_->cloud_available(); }

Result<std::string> RouterRecognizer::transcribe_segment(std::span<const std::int16_t> samples) {
  // Goes straight to the cloud client, so a failed segment returns its error without trying the
  // local engine.
  Result<Transcript> t = router_->cloud().transcribe_cloud(samples);
  if (!t) return fail(std::move(t).error());
  return std::move(t->text);
}

std::string RouterRecognizer::configured_model_name() {
  // The whisper engine knows a queued size not yet applied; other engines
  // (tests) go by the last settings seen.
  if (auto* whisper = dynamic_cast<WhisperLocalEngine*>(&router_->local())) {
    return std::string(model_size_display_name(whisper->stt().configured_model()));
  }
  return std::string(model_size_display_name(model_.load()));
}

// Atomic because a settings save may store the size while a worker reads it in
// configured_model_name.
void RouterRecognizer::note_stt_config(const SttConfig& stt) { model_.store(stt.model); }

Status KeySenderInserter::inject_text(std::string_view text) {
  return orlisk::inject_text(*sender_, text);
}

std::optional<std::string> KeySenderInserter::foreground_app_exe() {
  // The qualifier is needed: unqualified, the name would find this member, which would call itself
  // without end.
  return orlisk::foreground_app_exe();
}

}  // namespace orlisk
