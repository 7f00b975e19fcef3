#include "app/dictation/dictation_loop.h"

#include <gtest/gtest.h>

#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/pause_flag.h"
#include "support/engine_parts.h"
#include "support/stand_in_pipeline.h"

namespace orlisk {
namespace {

struct StartedWorker {
  std::size_t samples;
  std::uint64_t duration_ms;
};

// One loop driven by hand: no threads, the clock is the test's.
struct LoopRig {
  explicit LoopRig(bool toggle_enabled = true) {
    AppConfig config = default_config();
    config.hotkey.toggle_enabled = toggle_enabled;
    pipeline = test::make_pipeline({.overlay = overlay.controller()}, config);
    auto m = std::make_unique<test::ScriptedMic>();
    mic = m.get();
    loop = std::make_unique<DictationLoop>(
        pipeline, std::move(m), pause,
        [this](std::shared_ptr<DictationPipeline>, std::vector<std::int16_t> s, std::uint64_t ms) {
          workers.push_back({s.size(), ms});
        });
  }

  // Ticks every 10 ms from `from` to `to` inclusive.
  void ticks(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t t = from; t <= to; t += 10) loop->tick(t);
  }
  // A press with one tick, released 20 ms after it began.
  void tap(std::uint64_t at) {
    loop->on_hotkey(HotkeyEdge::Pressed, at);
    loop->tick(at + 10);
    loop->on_hotkey(HotkeyEdge::Released, at + 20);
  }

  test::OverlayRecorder overlay;
  std::shared_ptr<PauseFlag> pause = std::make_shared<PauseFlag>(false);
  std::shared_ptr<DictationPipeline> pipeline;
  test::ScriptedMic* mic = nullptr;
  std::unique_ptr<DictationLoop> loop;
  std::vector<StartedWorker> workers;
};

TEST(DictationLoopTest, HoldRecordsUntilRelease) {
  LoopRig rig;
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 150);
  EXPECT_FALSE(rig.loop->recording());
  rig.loop->tick(160);
  ASSERT_TRUE(rig.loop->recording());
  rig.ticks(170, 200);
  rig.mic->next_recording.assign(16000, 100);
  rig.loop->on_hotkey(HotkeyEdge::Released, 210);
  EXPECT_FALSE(rig.loop->recording());
  ASSERT_EQ(rig.workers.size(), 1u);
  EXPECT_EQ(rig.workers[0].samples, 16000u);
  EXPECT_EQ(rig.workers[0].duration_ms, 1000u);
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"recording", "processing"}));
  EXPECT_GT(rig.overlay.level_events(), 0);
}

TEST(DictationLoopTest, DoubleTapWithinFourHundredMsLatches) {
  struct Case {
    std::uint64_t gap;  // between the two releases
    bool toggle_enabled;
    bool latched;
  };
  const std::vector<Case> cases = {{400, true, true}, {401, true, false}, {100, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.gap) + (c.toggle_enabled ? " on" : " off"));
    LoopRig rig(c.toggle_enabled);
    rig.tap(1000);          // released at 1020
    rig.tap(1000 + c.gap);  // released at 1020 + gap
    EXPECT_EQ(rig.loop->recording(), c.latched);
    if (!c.latched) continue;
    // The next press ends the latched recording; its release starts nothing.
    rig.mic->next_recording.assign(800, 1);
    rig.loop->on_hotkey(HotkeyEdge::Pressed, 3000);
    rig.loop->on_hotkey(HotkeyEdge::Released, 3050);
    rig.ticks(3060, 3400);
    EXPECT_FALSE(rig.loop->recording());
    EXPECT_EQ(rig.workers.size(), 1u);
  }
}

TEST(DictationLoopTest, SecondTapTooLateBecomesTheFirstOfANewPair) {
  LoopRig rig;
  rig.tap(0);    // released at 20
  rig.tap(421);  // released at 441: 421 ms later, a new first tap
  EXPECT_FALSE(rig.loop->recording());
  rig.tap(800);  // released at 820: 379 ms after the second
  EXPECT_TRUE(rig.loop->recording());
}

TEST(DictationLoopTest, EmptyRecordingReturnsToActiveWithoutAWorker) {
  LoopRig rig;
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 160);
  rig.loop->on_hotkey(HotkeyEdge::Released, 170);
  EXPECT_TRUE(rig.workers.empty());
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"recording", "active"}));
}

TEST(DictationLoopTest, FailedStartShowsTheErrorAndResetsTheGesture) {
  LoopRig rig;
  rig.mic->start_failure = Error("no input audio device available");
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 160);
  EXPECT_FALSE(rig.loop->recording());
  EXPECT_EQ(rig.loop->gesture().phase, GesturePhase::Idle);
  EXPECT_FALSE(rig.loop->gesture().key_down);
  EXPECT_TRUE(rig.overlay.wait_for_state("active"));
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"error", "active"}));
  // The next press starts afresh.
  rig.mic->start_failure.reset();
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 1000);
  rig.ticks(1010, 1160);
  EXPECT_TRUE(rig.loop->recording());
}

TEST(DictationLoopTest, WhilePausedHotkeyAndTicksAreIgnored) {
  LoopRig rig;
  rig.pause->set(true);
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 500);
  rig.loop->on_hotkey(HotkeyEdge::Released, 510);
  EXPECT_EQ(rig.mic->starts, 0);
  EXPECT_TRUE(rig.overlay.states().empty());
  // A hold that began while paused does not record after un-pausing.
  rig.pause->set(false);
  rig.ticks(520, 900);
  EXPECT_EQ(rig.mic->starts, 0);
}

// A pause during a recording ends the recording and discards it as soon as
// the pause is seen: the microphone does not stay open (up to the 600 s cap)
// waiting for a stopping edge that the pause drops.
TEST(DictationLoopTest, PauseDuringRecordingDiscardsIt) {
  LoopRig rig;
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 160);
  ASSERT_TRUE(rig.loop->recording());
  rig.mic->next_recording.assign(16000, 5);
  rig.pause->set(true);
  rig.loop->tick(170);
  EXPECT_FALSE(rig.loop->recording());
  EXPECT_TRUE(rig.workers.empty());
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"recording", "active"}));
  // After un-pausing, the old hold's release starts nothing.
  rig.pause->set(false);
  rig.loop->on_hotkey(HotkeyEdge::Released, 300);
  rig.ticks(310, 600);
  EXPECT_FALSE(rig.loop->recording());
  EXPECT_TRUE(rig.workers.empty());
}

TEST(DictationLoopTest, ShutdownDuringRecordingDiscardsIt) {
  LoopRig rig;
  rig.loop->on_hotkey(HotkeyEdge::Pressed, 0);
  rig.ticks(10, 160);
  rig.mic->next_recording.assign(1600, 5);
  rig.loop->shutdown();
  EXPECT_FALSE(rig.loop->recording());
  EXPECT_TRUE(rig.workers.empty());
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"recording"}));
}

}  // namespace
}  // namespace orlisk
