/*
 * Runs the whole dictation engine in real time, from hotkey edges on a queue to the recorded
 * insertion. ServiceRig starts the service with scripted parts and keeps handles to the queue, the
 * pause flag, the recogniser and the inserter, so a test pushes edges at one end and reads results
 * at the other. The engine works in the background, so tests poll with a limit for what should
 * happen and sleep before asserting that nothing did.
 */
#include "app/dictation/dictation_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/db/db.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "support/engine_parts.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// A microphone that hands over one second of tone per recording.
class ToneMic : public test::ScriptedMic {
 public:
  Status start_capture() override {
    next_recording.resize(16000);
    // The sign flips after 18 samples: 0 to 17 are -8000, 18 to 35 are 8000, a period of 36
    // samples or about 444 Hz at 16 kHz.
    for (std::size_t i = 0; i < next_recording.size(); ++i)
      next_recording[i] = (i / 18) % 2 ? 8000 : -8000;
    return test::ScriptedMic::start_capture();
  }
};

struct ServiceRig {
  ServiceRig() {
    recognizer->answer = [](auto, auto) {
      return Result<Transcript>(Transcript{"гитхаб", std::nullopt, TranscriptSource::Cloud});
    };
    AppConfig config = default_config();
    config.rewrite_enabled = false;
    auto started = start_dictation_engine(
        EngineParts{
            .pipeline = {.recognizer = recognizer,
                         .rewriter = std::make_shared<test::KeepingRewriter>(),
                         .inserter = inserter,
                         .db = *Db::open_in_memory(),
                         .overlay = overlay.controller()},
            .capture = std::make_unique<ToneMic>(),
            .pause = pause,
            .events = events,
            .hook = nullptr,
        },
        config);
    service = std::move(*started);
  }
  // Runs before the members are destroyed, so the service stops while the queue, the inserter and
  // the overlay still exist.
  ~ServiceRig() { service->stop(); }

  void hold(std::chrono::milliseconds how_long) {
    events->push(HotkeyEdge::Pressed);
    std::this_thread::sleep_for(how_long);
    events->push(HotkeyEdge::Released);
  }
  bool wait_inserted(std::size_t n) {
    // Polls up to 1000 times at 10 ms, so a dictation that never arrives fails the test after
    // about 10 s instead of hanging it.
    for (int i = 0; i < 1000 && inserter->inserted().size() < n; ++i) std::this_thread::sleep_for(10ms);
    return inserter->inserted().size() >= n;
  }

  std::shared_ptr<test::ScriptedRecognizer> recognizer = std::make_shared<test::ScriptedRecognizer>();
  std::shared_ptr<test::RecordingInserter> inserter = std::make_shared<test::RecordingInserter>();
  std::shared_ptr<PauseFlag> pause = std::make_shared<PauseFlag>(false);
  std::shared_ptr<HotkeyQueue> events = std::make_shared<HotkeyQueue>();
  test::OverlayRecorder overlay;
  std::unique_ptr<DictationService> service;
};

TEST(DictationServiceTest, HeldHotkeyDictatesWithTheLiveReplacements) {
  ServiceRig rig;
  rig.service->update_replacements(ReplacementDictionary::build({{"гитхаб", "GitHub"}}));
  AppConfig config = default_config();
  config.rewrite_enabled = false;
  rig.service->apply_dictation_settings(config);  // keeps the pairs
  rig.hold(400ms);
  ASSERT_TRUE(rig.wait_inserted(1));
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{"GitHub."});
  // The insertion comes before the return to "active", so reading the states straight after
  // wait_inserted could miss the last one.
  EXPECT_TRUE(rig.overlay.wait_for_state("active"));
  EXPECT_EQ(rig.overlay.states(),
            (std::vector<std::string>{"recording", "processing", "inserting", "active"}));
}

TEST(DictationServiceTest, PausedServiceIgnoresTheHotkey) {
  ServiceRig rig;
  rig.pause->set(true);
  rig.hold(400ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(rig.recognizer->calls.load(), 0);
  EXPECT_TRUE(rig.overlay.states().empty());
}

TEST(DictationServiceTest, StopDuringRecordingDiscardsIt) {
  ServiceRig rig;
  rig.events->push(HotkeyEdge::Pressed);
  // Waiting for the state, not for a fixed time, makes sure the stop falls inside a recording.
  ASSERT_TRUE(rig.overlay.wait_for_state("recording"));
  rig.service->stop();
  rig.service->stop();  // a second stop does nothing
  rig.events->push(HotkeyEdge::Released);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(rig.recognizer->calls.load(), 0);
  EXPECT_EQ(rig.overlay.states(), std::vector<std::string>{"recording"});
}

}  // namespace
}  // namespace orlisk
