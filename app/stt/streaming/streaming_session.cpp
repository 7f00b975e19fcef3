/*
 * Turns a growing sample buffer into text piece by piece. push_samples appends and run_gate judges
 * the complete frames, feeding the segmenter; dispatch_segment copies each closed segment to a
 * detached thread running run_stream_segment. The threads answer through the Shared block, where
 * `pending` rises before a thread starts and falls after its text is stored, so finalize_stream
 * can wait by polling one counter. The buffer stays whole until then, because a fallback hands all
 * of it to the batch path.
 */
#include "app/stt/streaming/streaming_session.h"

#include <cmath>
#include <exception>
#include <thread>

#include "app/log/log.h"
#include "app/platform/threads.h"
#include "core/normalize.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

constexpr std::string_view kTarget = "orlisk_lib::stt::streaming";
constexpr float kSegmentPeakDbfs = -3.0f;

// Multiplying first keeps the fraction until the end: 512 samples give 32 ms.
std::uint64_t ms_of(std::size_t samples) { return samples * 1000 / 16000; }

// Works on a scale where 32767 is 1.0, so a frame held at 3277 gives about 0.1. The frame must not
// be empty, as its size is the divisor.
float frame_rms(std::span<const std::int16_t> frame) {
  double sum = 0.0;
  for (std::int16_t s : frame) {
    double v = s / 32767.0;
    sum += v * v;
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(frame.size())));
}

// Hands the pending count back on every way out of a segment thread, so a
// throwing transcriber never leaves the finish waiting for the deadline.
struct PendingRelease {
  std::atomic<std::uint64_t>& pending;
  ~PendingRelease() { pending.fetch_sub(1); }
};

}  // namespace

StreamingSession::StreamingSession(SegmentTranscriber transcriber)
    : shared_(std::make_shared<Shared>(std::move(transcriber))) {}

// Joins no thread. A segment thread still running holds its own reference to the Shared block,
// which goes away with the last holder.
StreamingSession::~StreamingSession() = default;

void StreamingSession::close() { shared_->closed.store(true); }

bool StreamingSession::closed() const { return shared_->closed.load(); }

void StreamingSession::push_samples(std::span<const std::int16_t> samples) {
  if (closed()) return;
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  run_gate();
}

void StreamingSession::run_gate() {
  // A partial frame at the end waits for more samples.
  while (samples_.size() >= (gate_frames_ + 1) * kStreamFrameSamples) {
    std::span<const std::int16_t> frame(samples_.data() + gate_frames_ * kStreamFrameSamples,
                                        kStreamFrameSamples);
    ++gate_frames_;
    float rms = frame_rms(frame);
    // The floor falls fast (a quieter room is believed at once) and rises
    // slowly (so sustained speech does not lift it into a "silence").
    if (!noise_floor_set_) {
      // The first frame becomes its own floor, so it can't exceed three times that floor and
      // counts as silence.
      noise_floor_ = rms;
      noise_floor_set_ = true;
    } else if (noise_floor_ > rms) {
      // From a floor of 0.010, a frame at 0.002 lowers it to 0.0088 here, while one at 0.110 lifts
      // it only to 0.0102 below.
      noise_floor_ += 0.15f * (rms - noise_floor_);
    } else {
      noise_floor_ += 0.002f * (rms - noise_floor_);
    }
    // The minimum keeps faint noise in a very quiet room from passing as speech: a floor of 0.001
    // would give 0.003, so 0.004 is used. A floor of 0.010 gives 0.030.
    float threshold = std::max(noise_floor_ * speech_factor_, min_threshold_);
    if (auto closed_segment = segmenter_.push_frame(rms > threshold)) {
      dispatch_segment(*closed_segment);
    }
  }
}

void StreamingSession::dispatch_segment(const Segment& segment) {
  std::size_t start = segment.start_frame * kStreamFrameSamples;
  std::size_t end = std::min<std::size_t>(segment.end_frame * kStreamFrameSamples, samples_.size());
  if (start >= end) return;
  // The thread needs its own copy, because later pushes may reallocate samples_. Normalising the
  // copy also leaves the buffer as captured for the fallback.
  std::vector<std::int16_t> copy(samples_.begin() + static_cast<std::ptrdiff_t>(start),
                                 samples_.begin() + static_cast<std::ptrdiff_t>(end));
  normalize_peak(copy, kSegmentPeakDbfs);
  ++dispatched_;
  log::info(kTarget, "streaming segment dispatched",
            {log::num("index", segment.index), log::num("segment_ms", ms_of(copy.size()))});
  // Raised before the thread exists. Otherwise the finish could read 0 while a segment is
  // starting, or a quick thread could take the unsigned count below zero.
  shared_->pending.fetch_add(1);
  // The lambda captures the Shared block and the samples but not `this`, so the thread may outlive
  // the session.
  Status spawned = spawn_detached(
      "stream-seg-" + std::to_string(segment.index),
      [shared = shared_, index = segment.index, copy = std::move(copy)]() mutable {
        run_stream_segment(std::move(shared), index, std::move(copy));
      });
  if (!spawned) {
    // Counted as dispatched but never answered: the finish falls back to
    // the whole recording.
    shared_->pending.fetch_sub(1);
  }
}

void run_stream_segment(std::shared_ptr<StreamingSession::Shared> shared, std::uint64_t index,
                        std::vector<std::int16_t> samples) {
  // Declared first so that it is destroyed last, whichever way the function returns. A thread
  // still waiting for a permit counts as pending too.
  PendingRelease release{shared->pending};
  shared->permits.acquire();
  Result<std::string> text = fail("segment transcriber did not return");
  // An exception becomes an error result, so the permit below is given back after a throw as well;
  // a lost permit would shrink the pool for the rest of the session.
  try {
    text = shared->transcriber(samples);
  } catch (const std::exception& e) {
    text = fail(e.what());
  } catch (...) {
    text = fail("<non-string panic>");
  }
  shared->permits.release();
  if (!text) {
    // Not stored: a segment without its text must not be pasted as if it
    // had been silent.
    log::warn(kTarget, "streaming segment transcription failed",
              {log::num("index", index), log::display("error", text.error().chain())});
    return;
  }
  if (shared->closed.load()) return;
  std::lock_guard lock(shared->results_mu);
  // The map sorts by index, so the texts are joined in spoken order whichever thread finishes
  // first.
  shared->results[index] = std::move(*text);
  // The text is stored before `pending` drops (release's destructor), so a
  // pending count of 0 means every finished segment's text is in results.
}

StreamOutcome StreamingSession::finalize_stream(std::span<const std::int16_t> tail,
                                                std::chrono::milliseconds deadline,
                                                std::chrono::milliseconds poll) {
  if (closed()) return StreamOutcome{.kind = StreamOutcome::Kind::Cancelled};
  // The tail goes through the gate before the last segment is closed, so speech at the very end is
  // still included.
  push_samples(tail);
  if (auto last = segmenter_.finish_segments()) dispatch_segment(*last);
  std::uint64_t duration_ms = ms_of(samples_.size());
  // Moves the buffer out, so it may run only once, and duration_ms has to be computed before it.
  auto fallback = [&] {
    return StreamOutcome{.kind = StreamOutcome::Kind::Fallback,
                         .duration_ms = duration_ms,
                         .samples = std::move(samples_)};
  };
  if (dispatched_ == 0) return fallback();

  auto waiting_since = std::chrono::steady_clock::now();
  std::uint64_t pending = 0;
  for (;;) {
    pending = shared_->pending.load();
    if (pending == 0) break;
    // Checked after `pending`, so answers that are all in win over an expired deadline. The wait
    // can overrun by about one poll interval.
    if (std::chrono::steady_clock::now() - waiting_since >= deadline) {
      log::warn(kTarget, "streaming finalize deadline hit; using partial result",
                {log::num("pending", pending)});
      break;
    }
    std::this_thread::sleep_for(poll);
  }
  bool timed_out = pending != 0;

  std::uint64_t answered = 0;
  std::size_t non_blank = 0;
  std::string joined;
  {
    // Still needed after a timeout, when late threads may be writing.
    std::lock_guard lock(shared_->results_mu);
    std::vector<std::string> texts;
    texts.reserve(shared_->results.size());
    for (const auto& [index, text] : shared_->results) {
      if (index < dispatched_) ++answered;
      if (!unicode::trim(text).empty()) ++non_blank;
      texts.push_back(text);
    }
    joined = join_chunk_transcripts(texts);
  }
  // With 3 segments dispatched and answers for 0 and 2, `answered` is 2 and the batch path takes
  // over. Text with timed_out set is possible when the last answer lands between the final poll
  // and the lock.
  if (answered >= dispatched_ && non_blank > 0) {
    return StreamOutcome{.kind = StreamOutcome::Kind::Text,
                         .text = std::move(joined),
                         .segments = dispatched_,
                         .duration_ms = duration_ms,
                         .timed_out = timed_out};
  }
  log::warn(kTarget, "streaming incomplete; batch fallback to avoid truncation",
            {log::num("dropped", dispatched_ > answered ? dispatched_ - answered : 0),
             log::num("dispatched", dispatched_)});
  return fallback();
}

}  // namespace orlisk
