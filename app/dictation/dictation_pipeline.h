// The dictation pipeline: everything that happens to one recording after the
// hotkey is let go. A worker thread per finished recording runs
// process_recording: silence trimming and level normalisation, recognition
// through the router, then the text stages (profile of the foreground
// application, the recogniser's sentence styling removed for a profile
// without automatic punctuation, spoken commands, snippet, post-processor,
// rewrite, trailing period; control characters other than line feed and tab
// are removed from the result), the history entry and the insertion into the focused application,
// with the overlay showing each stage. Every failure that ends a dictation
// shows "error" on the overlay for 2 s; so does a text held back because
// the user kept modifier keys down (logged "text not inserted", a warning),
// which is left on the clipboard, and then the error's pill says "В буфере".
// A failed history save does not end
// it; the first one is also handed to history_failed, so the user learns
// that the history is not being kept (a read-only or damaged store, a full
// disk) instead of finding it empty later.
//
//   auto pipeline = std::make_shared<DictationPipeline>(std::move(parts));
//   spawn_detached("", [pipeline, s = std::move(samples), ms] {
//     pipeline->process_recording(s, ms);
//   });
//
// Thread rule: one pipeline per running service, shared by std::shared_ptr
// between the dictation loop and every worker. The busy flag lets only one
// recording be processed at a time; a second is dropped with the overlay at
// "busy". A worker takes one lock at a time and never nests them: the
// settings (for its snapshot), the store's (inside each store call), the
// router's (inside recognition) and the post-processor's (for the whole
// post-processing step).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/dictation/engine_ports.h"
#include "app/dictation/service_settings.h"
#include "app/overlay/overlay_controller.h"
#include "app/postprocess/postprocessor.h"
#include "app/stt/transcript.h"
#include "core/voice_commands.h"

namespace orlisk {

class Db;

// What the pipeline works with; every part but history_failed is required.
struct PipelineParts {
  std::shared_ptr<SpeechRecognizer> recognizer;
  std::shared_ptr<TextRewriter> rewriter;
  std::shared_ptr<TextInserter> inserter;
  std::shared_ptr<Db> db;
  std::shared_ptr<SharedServiceSettings> settings;
  std::shared_ptr<OverlayController> overlay;
  // Told about the first failed history save of the pipeline's life.
  HistoryFailureNotice history_failed;
};

class DictationPipeline {
 public:
  // Builds the spoken-command table and an empty post-processor whose
  // switches are set again at every dictation.
  explicit DictationPipeline(PipelineParts parts);

  // Processes one batch recording (16 kHz mono); returns when it is done or
  // dropped. Never fails towards its caller.
  void process_recording(std::span<const std::int16_t> samples, std::uint64_t duration_ms);

  // Conditions and recognises the recording; none when recognition failed
  // (already logged and shown on the overlay).
  std::optional<std::pair<std::string, TranscriptSource>> transcribe_recording(
      std::span<const std::int16_t> samples, std::uint64_t duration_ms);

  // The text stages, history and insertion of one recognised text.
  void finish_dictation(std::string_view text, TranscriptSource source,
                        std::uint64_t duration_ms);

  // Shows "error" on the overlay and "active" again 2 s later.
  void flash_overlay_error();

  // The busy flag: claims it when free (true), else leaves it (false).
  bool try_claim_busy() { return !busy_.exchange(true); }
  void release_busy() { busy_.store(false); }
  bool busy() const { return busy_.load(); }

  SpeechRecognizer& recognizer() { return *parts_.recognizer; }
  OverlayController& overlay() { return *parts_.overlay; }
  SharedServiceSettings& settings() { return *parts_.settings; }

 private:
  // Constant after construction.
  const PipelineParts parts_;
  const std::vector<VoiceCommand> voice_commands_;

  // The post-processor and its stemmers; protected by postprocessor_mu_.
  std::mutex postprocessor_mu_;
  Postprocessor postprocessor_;

  std::atomic<bool> busy_{false};
  std::atomic<bool> history_failure_told_{false};
};

}  // namespace orlisk
