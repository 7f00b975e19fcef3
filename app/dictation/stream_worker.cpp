/*
 * Carries a streamed recording from its last samples to delivered text on a detached thread. The
 * worker first claims the pipeline's busy flag, then finalizes the session and acts on the
 * outcome: streamed text goes straight to the text stages, and a fallback is recognised again from
 * the recorded samples. Exceptions are held as text until the flag is released, then logged and
 * flashed on the overlay.
 */
#include "app/dictation/stream_worker.h"

#include <exception>
#include <optional>
#include <string>

#include "app/dictation/dictation_pipeline.h"
#include "app/log/log.h"
#include "app/platform/threads.h"

namespace orlisk {

namespace {

constexpr std::string_view kTarget = "orlisk_lib::dictation";

void finish_outcome(DictationPipeline& pipeline, StreamOutcome& out) {
  switch (out.kind) {
    case StreamOutcome::Kind::Text:
      log::info(kTarget, "streaming STT complete",
                {log::num("segments", out.segments), log::flag("timed_out", out.timed_out),
                 log::num("duration_ms", out.duration_ms), log::text("source", "cloud-stream")});
      pipeline.finish_dictation(out.text, TranscriptSource::Cloud, out.duration_ms);
      return;
    case StreamOutcome::Kind::Fallback:
      // With samples at hand the whole recording is recognised in one go. An empty result ends the
      // dictation here without reaching the text stages.
      if (!out.samples.empty()) {
        log::warn(kTarget, "streaming yielded no usable text; batch fallback",
                  {log::num("duration_ms", out.duration_ms)});
        if (auto recognised = pipeline.transcribe_recording(out.samples, out.duration_ms)) {
          pipeline.finish_dictation(recognised->first, recognised->second, out.duration_ms);
        }
        return;
      }
      break;
    case StreamOutcome::Kind::Cancelled: break;
  }
  // Reached by a cancelled stream and by a fallback without samples: neither has text to deliver,
  // so only the overlay changes.
  pipeline.overlay().set_overlay_state(OverlayState::Active, 0.0f);
}

}  // namespace

void process_streamed_recording(DictationPipeline& pipeline, StreamingSession& session,
                                std::vector<std::int16_t> tail,
                                std::chrono::milliseconds deadline) {
  // The claim comes before finalizing, so a refused recording returns without waiting for its
  // segments. This path must not call release_busy, because the flag belongs to the other
  // dictation.
  if (!pipeline.try_claim_busy()) {
    log::warn(kTarget, "previous transcription still running; cancelling streamed dictation");
    // Segment threads still running throw their texts away.
    session.close();
    pipeline.overlay().set_overlay_state(OverlayState::Busy, 0.0f);
    return;
  }
  std::optional<std::string> panic;
  try {
    StreamOutcome out = session.finalize_stream(tail, deadline);
    finish_outcome(pipeline, out);
  } catch (const std::exception& e) {
    panic = e.what();
  } catch (...) {
    panic = "<non-string panic>";
  }
  // Placed after both handlers so that a throw from finalizing or from the text stages still frees
  // the flag; otherwise later recordings would be turned away as busy.
  pipeline.release_busy();
  if (panic) {
    log::error(kTarget, "streaming finalize panicked", {log::display("panic", *panic)});
    pipeline.flash_overlay_error();
  }
}

void start_stream_worker(std::shared_ptr<DictationPipeline> pipeline,
                         std::shared_ptr<StreamingSession> session,
                         std::vector<std::int16_t> tail) {
  Status spawned = spawn_detached("", [pipeline, session, tail = std::move(tail)]() mutable {
    process_streamed_recording(*pipeline, *session, std::move(tail));
  });
  if (!spawned) {
    // The worker that would have finalized or closed the session never runs, so it is closed here.
    session->close();
    log::error(kTarget, "failed to start dictation worker",
               {log::display("error", spawned.error().outermost())});
    pipeline->flash_overlay_error();
  }
}

}  // namespace orlisk
