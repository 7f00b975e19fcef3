// A streaming dictation session: the recording is cut into speech segments
// at pauses while the user still speaks, and each closed segment is
// recognised in the cloud on its own thread, so that at the release only the
// last piece is left to wait for.
//
// The loop feeds the captured samples every pass; an energy gate decides for
// each 512-sample frame whether it is speech (an adaptive noise floor times
// 3, at least 0.004 RMS) and the Segmenter closes a segment after 1.5 s of
// silence or 15 s of length. At stop, finalize_stream closes the last
// segment, waits (polling every 20 ms, up to the deadline) for the answers
// and joins them in order, dropping words repeated across each seam.
//
//   auto session = std::make_shared<StreamingSession>(transcriber);
//   session->push_samples(samples_since_last_pass);   // loop thread
//   StreamOutcome out = session->finalize_stream(tail, kStreamDeadline);  // worker
//   if (out.kind == StreamOutcome::Kind::Fallback) recognise out.samples in the batch path
//
// Every segment must be answered: one whose request failed, or whose answer
// came too late, sends the whole recording down the batch path rather than
// pasting a text with a hole in it.
//
// Thread rule: the session is owned by the dictation loop while recording
// and moved to the streaming worker at stop; push_samples, finalize_stream
// and close are called by that one owner. Segment threads ("stream-seg-N",
// detached) share only the Shared block: the permit pool, the results (under
// their own mutex), and the pending and closed atomics. At most
// kStreamMaxInFlight segments are recognised at once; later ones wait for a
// permit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/segmenter.h"

namespace orlisk {

inline constexpr std::size_t kStreamFrameSamples = 512;
inline constexpr std::ptrdiff_t kStreamMaxInFlight = 10;
inline constexpr std::chrono::milliseconds kStreamDeadline{8000};
inline constexpr std::chrono::milliseconds kStreamPollInterval{20};

// Recognises one normalised segment (16 kHz mono) and returns its text
// (trimmed, artefacts filtered); fails with the cause. Called from segment
// threads, several at once.
using SegmentTranscriber = std::function<Result<std::string>(std::span<const std::int16_t>)>;

struct StreamOutcome {
  enum class Kind { Text, Fallback, Cancelled };
  Kind kind = Kind::Cancelled;
  std::string text;                  // Text: the joined segment texts
  std::uint64_t segments = 0;        // Text: segments dispatched
  std::uint64_t duration_ms = 0;     // Text, Fallback: the whole recording
  bool timed_out = false;            // Text: segments still ran when waiting stopped
  std::vector<std::int16_t> samples; // Fallback: the whole recording
};

class StreamingSession {
 public:
  // A fresh session whose segments go to `transcriber`. Cannot fail.
  explicit StreamingSession(SegmentTranscriber transcriber);
  ~StreamingSession();
  StreamingSession(const StreamingSession&) = delete;
  StreamingSession& operator=(const StreamingSession&) = delete;

  // Appends samples and runs the gate; may start segment threads. Nothing
  // once closed.
  void push_samples(std::span<const std::int16_t> samples);

  // Closes the last segment, waits for the answers up to `deadline` and
  // joins them. Cancelled when closed; Fallback when no segment was cut,
  // when any segment has no answer (failed, or still running) or when every
  // text is blank.
  StreamOutcome finalize_stream(std::span<const std::int16_t> tail,
                                std::chrono::milliseconds deadline = kStreamDeadline,
                                std::chrono::milliseconds poll = kStreamPollInterval);

  // Takes no more samples; running segment threads throw their texts away.
  void close();
  bool closed() const;

  // Segments handed out so far.
  std::uint64_t dispatched() const { return dispatched_; }
  float test_noise_floor() const { return noise_floor_; }

  // Implementation details follow.
  // What the segment threads share with the session; outlives it while a
  // segment thread still runs.
  struct Shared {
    explicit Shared(SegmentTranscriber t) : transcriber(std::move(t)) {}
    const SegmentTranscriber transcriber;
    std::counting_semaphore<kStreamMaxInFlight> permits{kStreamMaxInFlight};
    std::mutex results_mu;
    std::map<std::uint64_t, std::string> results;  // guarded by results_mu
    std::atomic<std::uint64_t> pending{0};
    std::atomic<bool> closed{false};
  };

 private:
  void run_gate();
  void dispatch_segment(const Segment& segment);

  // Constant after construction.
  const std::shared_ptr<Shared> shared_;
  const float speech_factor_ = 3.0f;
  const float min_threshold_ = 0.004f;

  // Owner's thread only.
  std::vector<std::int16_t> samples_;
  std::uint64_t gate_frames_ = 0;
  float noise_floor_ = 0.0f;
  bool noise_floor_set_ = false;
  Segmenter segmenter_ = Segmenter::streaming();
  std::uint64_t dispatched_ = 0;
};

// The body of one segment thread: waits for a permit, recognises, stores
// the text unless the session was closed. A failed request stores nothing.
void run_stream_segment(std::shared_ptr<StreamingSession::Shared> shared, std::uint64_t index,
                        std::vector<std::int16_t> samples);

}  // namespace orlisk
