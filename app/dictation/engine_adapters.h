// The engine's views (engine_ports.h) onto the program's real parts: the
// speech router, the rewrite client and the microphone capture.
//
// Thread rule: as the ports say; each adapter adds no lock of its own beyond
// an atomic model size.
#pragma once

#include <atomic>
#include <memory>

#include "app/audio/audio_capture.h"
#include "app/dictation/engine_ports.h"
#include "app/inject/key_sender.h"
#include "app/rewrite/rewrite_client.h"
#include "app/stt/router/stt_router.h"

namespace orlisk {

// Recognition through the shared router; remembers the configured model
// size for the log.
class RouterRecognizer : public SpeechRecognizer {
 public:
  RouterRecognizer(std::shared_ptr<SttRouter> router, SttModelSize configured);
  Result<Transcript> route_transcription(std::span<const std::int16_t> samples,
                                         std::uint64_t duration_ms) override;
  bool cloud_available() override;
  Result<std::string> transcribe_segment(std::span<const std::int16_t> samples) override;
  std::string configured_model_name() override;
  void note_stt_config(const SttConfig& stt) override;

 private:
  const std::shared_ptr<SttRouter> router_;
  std::atomic<SttModelSize> model_;
};

// The rewrite client, sending to the address that recognition uses: the
// router's cloud client holds the one copy of it, which saving a new address
// replaces while the service runs.
class ClientRewriter : public TextRewriter {
 public:
  explicit ClientRewriter(std::shared_ptr<SttRouter> router)
      : client_([router = std::move(router)] { return router->cloud().base_url(); }) {}
  std::string maybe_rewrite(std::string_view text, RewriteStyle style, bool enabled,
                            bool strict_offline, std::uint16_t min_words,
                            std::string_view model) override {
    return client_.maybe_rewrite(text, style, enabled, strict_offline, min_words, model);
  }

 private:
  const RewriteClient client_;
};

// Insertion through a key sender (clipboard paste, typing as the fallback),
// and the foreground program's name from the desktop.
class KeySenderInserter : public TextInserter {
 public:
  explicit KeySenderInserter(std::unique_ptr<KeySender> sender) : sender_(std::move(sender)) {}
  Status inject_text(std::string_view text) override;
  std::optional<std::string> foreground_app_exe() override;

 private:
  const std::unique_ptr<KeySender> sender_;
};

// The default microphone.
class MicrophoneSource : public AudioSource {
 public:
  Status start_capture() override { return capture_.start_capture(); }
  std::vector<std::int16_t> stop_capture() override { return capture_.stop_capture(); }
  std::vector<std::int16_t> take_samples() override { return capture_.take_samples(); }
  bool capturing() const override { return capture_.capturing(); }
  float level() const override { return capture_.level(); }

 private:
  AudioCapture capture_;
};

// "Tiny", "Base", "Small" or "Medium".
std::string_view model_size_display_name(SttModelSize size);

}  // namespace orlisk
