// The streaming session with a transcriber of our own: segments cut at
// pauses, answers joined in order without seam repeats, the fallbacks, the
// cap on segments recognised at once, and cancellation.
#include "app/stt/streaming/streaming_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <thread>

#include "app/platform/threads.h"
#include "support/log_capture.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFrame = kStreamFrameSamples;
constexpr std::size_t kPause = 50;  // frames: longer than the 46 that close a segment

// Builds a recording of speech bursts (a loud tone) and digital silence.
class Recording {
 public:
  Recording& silence(std::size_t frames) {
    pcm.insert(pcm.end(), frames * kFrame, 0);
    return *this;
  }
  Recording& speech(std::size_t frames) {
    for (std::size_t i = 0; i < frames * kFrame; ++i) {
      pcm.push_back(static_cast<std::int16_t>(10000.0 * std::sin(i * 2.0 * M_PI * 440.0 / 16000.0)));
    }
    return *this;
  }
  std::vector<std::int16_t> pcm;
};

// What the transcriber does with one segment.
struct Reply {
  std::string text;
  bool fails = false;
  std::chrono::milliseconds delay{0};
};

// Answers each segment by its length in frames; segment k of a test is
// given (k + 1) * 8 speech frames, so the length tells which one it is.
struct Script {
  std::map<std::size_t, Reply> by_frames;
  std::mutex mu;
  std::vector<std::size_t> seen;  // segment lengths in frames, in call order

  SegmentTranscriber transcriber(std::shared_ptr<Script> self) {
    return [self](std::span<const std::int16_t> s) -> Result<std::string> {
      std::size_t frames = s.size() / kFrame;
      Reply r;
      {
        std::lock_guard l(self->mu);
        self->seen.push_back(frames);
        if (auto it = self->by_frames.find(frames); it != self->by_frames.end()) r = it->second;
      }
      std::this_thread::sleep_for(r.delay);
      if (r.fails) return fail("cloud upstream error");
      return r.text;
    };
  }
};

std::size_t frames_of(std::size_t k) { return (k + 1) * 8; }

// Speech bursts separated by pauses, the last left open for the finish.
Recording bursts(std::size_t count) {
  Recording r;
  r.silence(10);
  for (std::size_t k = 0; k < count; ++k) {
    r.speech(frames_of(k));
    if (k + 1 < count) r.silence(kPause);
  }
  return r;
}

// Feeds the recording in 10 ms-sized pieces, as the loop does.
void feed(StreamingSession& s, const std::vector<std::int16_t>& pcm) {
  for (std::size_t at = 0; at < pcm.size(); at += 160) {
    std::size_t n = std::min<std::size_t>(160, pcm.size() - at);
    s.push_samples(std::span(pcm).subspan(at, n));
  }
}

TEST(StreamingSessionTest, SegmentTextsAreJoinedInOrderWithoutSeamRepeats) {
  auto script = std::make_shared<Script>();
  // Later segments answer first: the order is the segments', not the answers'.
  script->by_frames[frames_of(0)] = {"мы поедем завтра утром", false, 300ms};
  script->by_frames[frames_of(1)] = {"Завтра утром, в город", false, 150ms};
  script->by_frames[frames_of(2)] = {"Hello world.", false, 0ms};
  StreamingSession session(script->transcriber(script));
  Recording r = bursts(3);
  feed(session, r.pcm);
  EXPECT_EQ(session.dispatched(), 2u) << "two pauses close two segments while recording";

  StreamOutcome out = session.finalize_stream({});
  ASSERT_EQ(out.kind, StreamOutcome::Kind::Text);
  EXPECT_EQ(out.text, "мы поедем завтра утром в город Hello world.");
  EXPECT_EQ(out.segments, 3u);
  EXPECT_EQ(out.duration_ms, r.pcm.size() * 1000 / 16000);
  EXPECT_FALSE(out.timed_out);
}

TEST(StreamingSessionTest, EachFallbackHandsBackTheWholeRecording) {
  struct Case {
    const char* name;
    std::size_t segments;
    std::vector<Reply> replies;  // per segment
    std::uint64_t dropped;       // in "streaming incomplete", or npos for no such line
  };
  constexpr std::uint64_t kNoLine = ~0ull;
  const std::vector<Case> cases = {
      // A failed segment does not count as answered with an empty text:
      // the dictation would be pasted with that stretch missing.
      {"one failed segment of three", 3, {{"раз"}, {"", true}, {"три"}}, 1},
      {"every segment failed", 2, {{"", true}, {"", true}}, 2},
      {"every text blank", 3, {{""}, {"  \n"}, {""}}, 0},
      {"one answer later than the deadline", 2, {{"раз"}, {"два", false, 1500ms}}, 1},
      {"no speech at all", 0, {}, kNoLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    auto script = std::make_shared<Script>();
    for (std::size_t k = 0; k < c.replies.size(); ++k) script->by_frames[frames_of(k)] = c.replies[k];
    StreamingSession session(script->transcriber(script));
    Recording r = c.segments == 0 ? Recording().silence(200) : bursts(c.segments);
    feed(session, r.pcm);

    StreamOutcome out = session.finalize_stream({}, 400ms);
    ASSERT_EQ(out.kind, StreamOutcome::Kind::Fallback);
    EXPECT_EQ(out.samples, r.pcm);
    EXPECT_EQ(out.duration_ms, r.pcm.size() * 1000 / 16000);
    auto incomplete = log.matching("streaming incomplete; batch fallback to avoid truncation");
    if (c.dropped == kNoLine) {
      EXPECT_TRUE(incomplete.empty());
      std::lock_guard l(script->mu);
      EXPECT_TRUE(script->seen.empty()) << "nothing to send without speech";
    } else {
      ASSERT_EQ(incomplete.size(), 1u);
      EXPECT_NE(incomplete[0].find("dropped=" + std::to_string(c.dropped) +
                                   " dispatched=" + std::to_string(c.segments)),
                std::string::npos)
          << incomplete[0];
    }
  }
  // Let the late segment thread finish before the next test logs.
  std::this_thread::sleep_for(1500ms);
}

TEST(StreamingSessionTest, OneFailedSegmentIsLoggedWithItsCause) {
  test::LogCapture log;
  auto script = std::make_shared<Script>();
  script->by_frames[frames_of(0)] = {"", true};
  StreamingSession session(script->transcriber(script));
  feed(session, bursts(1).pcm);
  session.finalize_stream({});
  auto failed = log.matching("streaming segment transcription failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("index=0 error=cloud upstream error"), std::string::npos) << failed[0];
}

TEST(StreamingSessionTest, AHoldWithoutAPauseSendsItsOneSegmentAtTheFinish) {
  auto script = std::make_shared<Script>();
  script->by_frames[frames_of(2)] = {"всё одним куском"};
  StreamingSession session(script->transcriber(script));
  Recording r;
  r.silence(5).speech(frames_of(2));
  // Everything but the last frame while recording, the rest as the tail.
  std::span<const std::int16_t> all(r.pcm);
  feed(session, {all.begin(), all.end() - kFrame});
  EXPECT_EQ(session.dispatched(), 0u);
  StreamOutcome out = session.finalize_stream(all.last(kFrame));
  ASSERT_EQ(out.kind, StreamOutcome::Kind::Text);
  EXPECT_EQ(out.text, "всё одним куском");
  EXPECT_EQ(out.segments, 1u);
}

TEST(StreamingSessionTest, AtMostTenSegmentsAreRecognisedAtOnce) {
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    int in_flight = 0;
    int most = 0;
    int entered = 0;
  };
  auto gate = std::make_shared<Gate>();
  SegmentTranscriber t = [gate](std::span<const std::int16_t>) -> Result<std::string> {
    std::unique_lock l(gate->mu);
    ++gate->entered;
    gate->most = std::max(gate->most, ++gate->in_flight);
    gate->cv.notify_all();
    // The first ten hold their permits until all ten are in; the eleventh
    // and twelfth can only start once one of them has given its permit back.
    gate->cv.wait_for(l, 5s, [&] { return gate->entered >= 10; });
    --gate->in_flight;
    return std::string("слово");
  };
  StreamingSession session(t);
  Recording r;
  r.silence(5);
  for (int k = 0; k < 12; ++k) r.speech(8).silence(kPause);
  feed(session, r.pcm);
  EXPECT_EQ(session.dispatched(), 12u);
  StreamOutcome out = session.finalize_stream({});
  ASSERT_EQ(out.kind, StreamOutcome::Kind::Text);
  EXPECT_EQ(out.segments, 12u);
  std::lock_guard l(gate->mu);
  EXPECT_EQ(gate->entered, 12);
  EXPECT_EQ(gate->most, 10);
}

TEST(StreamingSessionTest, ClosedSessionIsCancelledAndItsSegmentsStoreNothing) {
  auto script = std::make_shared<Script>();
  script->by_frames[frames_of(0)] = {"раз", false, 200ms};
  StreamingSession session(script->transcriber(script));
  Recording r = bursts(2);
  feed(session, r.pcm);
  EXPECT_EQ(session.dispatched(), 1u);
  session.close();
  feed(session, r.pcm);  // ignored once closed
  EXPECT_EQ(session.dispatched(), 1u);
  EXPECT_EQ(session.finalize_stream({}).kind, StreamOutcome::Kind::Cancelled);
  std::this_thread::sleep_for(400ms);
}

TEST(StreamingSessionTest, EachSegmentIsRecognisedOnItsOwnNamedThread) {
  auto names = std::make_shared<std::vector<std::string>>();
  auto mu = std::make_shared<std::mutex>();
  StreamingSession session([names, mu](std::span<const std::int16_t> s) -> Result<std::string> {
    std::lock_guard l(*mu);
    names->push_back(current_thread_name() + "/" + std::to_string(s.size() / kFrame));
    return std::string("слово");
  });
  feed(session, bursts(3).pcm);
  ASSERT_EQ(session.finalize_stream({}).kind, StreamOutcome::Kind::Text);
  std::lock_guard l(*mu);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"stream-seg-0/8", "stream-seg-1/16", "stream-seg-2/24"}));
}

TEST(StreamingSessionTest, NoiseFloorFallsFastAndRisesSlowly) {
  auto script = std::make_shared<Script>();
  StreamingSession session(script->transcriber(script));
  // A square wave's RMS is its amplitude.
  auto frame_of = [](std::int16_t amplitude) {
    std::vector<std::int16_t> f(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) f[i] = static_cast<std::int16_t>(i % 2 ? amplitude : -amplitude);
    return f;
  };
  const float quiet = 328 / 32767.0f;  // about 0.01
  const float louder = 820 / 32767.0f; // about 0.025, below 0.01 x 3: not speech
  session.push_samples(frame_of(328));
  float floor = quiet;
  EXPECT_NEAR(session.test_noise_floor(), floor, 1e-6);
  session.push_samples(frame_of(820));
  floor += 0.002f * (louder - floor);  // rises 0.2 % of the way
  EXPECT_NEAR(session.test_noise_floor(), floor, 1e-6);
  session.push_samples(frame_of(0));
  floor *= 0.85f;  // falls 15 % of the way
  EXPECT_NEAR(session.test_noise_floor(), floor, 1e-6);
  // Partial frames wait for the rest.
  std::vector<std::int16_t> loud = frame_of(16000);
  session.push_samples(std::span(loud).first(100));
  EXPECT_NEAR(session.test_noise_floor(), floor, 1e-6);
  EXPECT_EQ(session.finalize_stream({}, 100ms).kind, StreamOutcome::Kind::Fallback);
}

}  // namespace
}  // namespace orlisk
