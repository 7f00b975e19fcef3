// The streaming worker on a real pipeline (in-memory store, recorded
// insertions and overlay), and the loop's choice of the streaming worker.
#include "app/dictation/stream_worker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/db/db.h"
#include "app/dictation/dictation_loop.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/pause_flag.h"
#include "support/engine_parts.h"
#include "support/log_capture.h"
#include "support/stand_in_pipeline.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// A speech burst of `frames` 512-sample frames after a little silence.
std::vector<std::int16_t> burst(std::size_t frames) {
  // The silence is 5 * 512 = 2560 samples, 160 ms at 16 kHz. burst(20) is therefore 25 frames,
  // 12800 samples or 800 ms in total.
  std::vector<std::int16_t> s(5 * kStreamFrameSamples, 0);
  for (std::size_t i = 0; i < frames * kStreamFrameSamples; ++i) {
    s.push_back(static_cast<std::int16_t>(10000.0 * std::sin(i * 2.0 * M_PI * 440.0 / 16000.0)));
  }
  return s;
}

SegmentTranscriber answering(Result<std::string> reply) {
  // The reply is captured by value and copied out on each call, so one transcriber gives the same
  // answer, text or failure, for any number of segments, whatever their samples.
  return [reply](std::span<const std::int16_t>) { return reply; };
}

struct WorkerRig {
  explicit WorkerRig(bool streaming_enabled = true) {
    db = *Db::open_in_memory();
    AppConfig config = default_config();
    // With rewriting off, the inserted text depends only on the scripted answer and the local
    // clean-up.
    config.rewrite_enabled = false;
    config.streaming_enabled = streaming_enabled;
    pipeline = test::make_pipeline({.recognizer = recognizer,
                                    .inserter = inserter,
                                    .db = db,
                                    .overlay = overlay.controller()},
                                   config);
  }
  std::vector<HistoryEntry> history() { return *db->list_history(-1); }

  std::shared_ptr<Db> db;
  std::shared_ptr<test::ScriptedRecognizer> recognizer = std::make_shared<test::ScriptedRecognizer>();
  std::shared_ptr<test::RecordingInserter> inserter = std::make_shared<test::RecordingInserter>();
  test::OverlayRecorder overlay;
  std::shared_ptr<DictationPipeline> pipeline;
};

TEST(StreamWorkerTest, StreamedTextIsInsertedAndStoredAsCloud) {
  test::LogCapture log("info");
  WorkerRig rig;
  StreamingSession session(answering(std::string("привет мир")));
  session.push_samples(burst(20));
  // The last argument is the tail, the samples not yet pushed into the session. It is empty here
  // because burst(20) was pushed in full above.
  process_streamed_recording(*rig.pipeline, session, {});
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{"Привет мир."});
  auto history = rig.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].source, "cloud");
  EXPECT_EQ(rig.recognizer->calls, 0) << "no batch recognition";
  auto complete = log.matching("streaming STT complete");
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_NE(complete[0].find("segments=1 timed_out=false"), std::string::npos) << complete[0];
  // The log names the streaming route, while the history entry checked above keeps the plain
  // source "cloud".
  EXPECT_NE(complete[0].find("source=\"cloud-stream\""), std::string::npos) << complete[0];
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"inserting", "active"}));
  EXPECT_FALSE(rig.pipeline->busy());
}

TEST(StreamWorkerTest, FailedSegmentSendsTheWholeRecordingDownTheBatchPath) {
  WorkerRig rig;
  std::vector<std::int16_t> recording = burst(20);
  std::size_t batch_samples = 0;
  rig.recognizer->answer = [&](std::span<const std::int16_t> s, std::uint64_t) -> Result<Transcript> {
    // Keeps the length of what the batch recogniser was given, to show that audio pushed into the
    // session is still available after the segment has failed.
    batch_samples = s.size();
    return Transcript{"вся запись", std::nullopt, TranscriptSource::Local};
  };
  // The only segment answer is an error, so the inserted text and the "local" source can come only
  // from the batch recogniser's reply.
  StreamingSession session(answering(fail("cloud upstream error")));
  session.push_samples(recording);
  process_streamed_recording(*rig.pipeline, session, {});
  EXPECT_EQ(rig.recognizer->calls, 1);
  EXPECT_GT(batch_samples, 0u);
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{"Вся запись."});
  EXPECT_EQ(rig.history().at(0).source, "local");
}

TEST(StreamWorkerTest, NothingRecordedReturnsTheOverlayToRest) {
  WorkerRig rig;
  StreamingSession session(answering(std::string("x")));
  // Neither pushed samples nor a tail: the overlay goes straight to "active" without "inserting",
  // and the batch path is not tried either.
  process_streamed_recording(*rig.pipeline, session, {});
  EXPECT_EQ(rig.recognizer->calls, 0);
  EXPECT_EQ(rig.overlay.states(), std::vector<std::string>{"active"});
}

TEST(StreamWorkerTest, WhileAnotherDictationRunsTheStreamIsCancelled) {
  test::LogCapture log("info");
  WorkerRig rig;
  // Claiming the flag by hand plays the part of a running dictation without needing a second
  // thread.
  ASSERT_TRUE(rig.pipeline->try_claim_busy());
  StreamingSession session(answering(std::string("x")));
  process_streamed_recording(*rig.pipeline, session, burst(20));
  EXPECT_TRUE(session.closed());
  // The flag belongs to whoever claimed it. If the turned-away stream cleared it, a further
  // recording could start beside the one still running.
  EXPECT_TRUE(rig.pipeline->busy()) << "the running dictation keeps its flag";
  EXPECT_EQ(rig.overlay.states(), std::vector<std::string>{"busy"});
  EXPECT_EQ(log.matching("previous transcription still running; cancelling streamed dictation").size(), 1u);
  EXPECT_TRUE(rig.inserter->inserted().empty());
}

// The loop streams only when the setting is on (the recogniser's cloud is
// available); otherwise the recording goes to the batch worker.
TEST(StreamWorkerTest, LoopHandsStreamingRecordingsToTheStreamWorker) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "streaming on" : "streaming off");
    WorkerRig rig(enabled);
    auto mic = std::make_unique<test::ScriptedMic>();
    // The loop takes ownership of the microphone below, so this raw pointer is taken before the
    // move and is valid only while the loop lives.
    test::ScriptedMic* m = mic.get();
    int batch = 0;
    std::vector<std::size_t> streamed_tails;
    DictationLoop loop(
        rig.pipeline, std::move(mic), std::make_shared<PauseFlag>(false),
        [&](auto, auto, auto) { ++batch; },
        [&](auto, std::shared_ptr<StreamingSession> s, std::vector<std::int16_t> tail) {
          // The session arrives still open, since the tail has yet to be processed; ending it is
          // left to the worker.
          EXPECT_FALSE(s->closed());
          streamed_tails.push_back(tail.size());
        });
    loop.on_hotkey(HotkeyEdge::Pressed, 0);
    // Ticks up to 200 ms take the press past the hold threshold, so recording has begun and the
    // choice of streaming can be checked before the release.
    for (std::uint64_t t = 10; t <= 200; t += 10) loop.tick(t);
    EXPECT_EQ(loop.streaming(), enabled);
    // Set before the release, which collects the recording. With streaming on, all 15 * 512 = 7680
    // samples come through as the tail; with it off, the batch callback runs once instead.
    m->next_recording = burst(10);
    loop.on_hotkey(HotkeyEdge::Released, 210);
    EXPECT_FALSE(loop.streaming());
    EXPECT_EQ(batch, enabled ? 0 : 1);
    EXPECT_EQ(streamed_tails, enabled ? std::vector<std::size_t>{burst(10).size()}
                                      : std::vector<std::size_t>{});
    // Both callbacks only take notes and process nothing, so the overlay stays at "processing" on
    // either route.
    EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"recording", "processing"}));
  }
}

}  // namespace
}  // namespace orlisk
