/*
 * Drives the hotkey gesture state machine one input at a time and checks the action returned and
 * the state left behind. Only ticks carry a time, so the first tick after a press sets the hold
 * deadline 150 later, and a tick that reaches it starts push-to-talk. Latching a Toggle recording
 * after a double tap is the caller's work, so the tests for it write phase and mode by hand.
 */
#include "core/gesture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlisk {
namespace {

using In = GestureInput;
using Act = GestureAction;

struct Step {
  In input;
  Act expect;
};

// The gesture is taken by reference, so the caller can check its fields after the last step.
void run(HotkeyGesture& g, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(step_gesture(g, steps[i].input), steps[i].expect);
  }
}

TEST(Gesture, HoldStartsPushToTalkOnFirstTickPastDeadline) {
  HotkeyGesture g;
  g.last_tap = 5;
  EXPECT_EQ(step_gesture(g, In::press()), Act::none());
  EXPECT_EQ(step_gesture(g, In::tick(10)), Act::none());
  // The press has no time of its own, so the count starts at the first tick: 10 + 150 = 160. A
  // tick at exactly 160 already starts the recording.
  EXPECT_EQ(g.hold_deadline, 160u);
  for (std::uint64_t t = 20; t <= 150; t += 10) {
    SCOPED_TRACE(t);
    EXPECT_EQ(step_gesture(g, In::tick(t)), Act::none());
  }
  EXPECT_EQ(step_gesture(g, In::tick(160)), Act::start(RecordingMode::PushToTalk));
  EXPECT_EQ(g.last_tap, std::nullopt);  // a following tap cannot pair with an older one
  EXPECT_EQ(step_gesture(g, In::tick(170)), Act::none());
  EXPECT_EQ(step_gesture(g, In::release()), Act::stop());
  EXPECT_EQ(g, HotkeyGesture{});
}

TEST(Gesture, LateTickStillStartsAndDeadlineNeverMoves) {
  HotkeyGesture g;
  run(g, {{In::press(), Act::none()}, {In::tick(100), Act::none()},
          {In::tick(120), Act::none()}});
  // Set by the tick at 100. The one at 120 does not push it on to 270.
  EXPECT_EQ(g.hold_deadline, 250u);
  EXPECT_EQ(step_gesture(g, In::tick(10'000)), Act::start(RecordingMode::PushToTalk));
}

TEST(Gesture, ShortPressIsATap) {
  HotkeyGesture g;
  // The first tick sets the deadline to 160, and the release after tick 30 clears it. Otherwise
  // the tick at 500 would start a recording with no key held.
  run(g, {{In::press(), Act::none()}, {In::tick(10), Act::none()},
          {In::tick(30), Act::none()}, {In::release(), Act::none()},
          {In::tick(500), Act::none()}});
  EXPECT_EQ(g.phase, GesturePhase::Idle);
  EXPECT_FALSE(g.key_down);
  EXPECT_EQ(g.hold_deadline, std::nullopt);

  HotkeyGesture untimed;  // no tick between press and release: never a hold
  EXPECT_EQ(step_gesture(untimed, In::press()), Act::none());
  EXPECT_EQ(untimed.phase, GesturePhase::Pressed);
  EXPECT_EQ(step_gesture(untimed, In::release()), Act::none());
  EXPECT_EQ(untimed.phase, GesturePhase::Idle);
}

TEST(Gesture, RepeatedAndUnpairedEdgesChangeNothing) {
  HotkeyGesture g;
  EXPECT_EQ(step_gesture(g, In::release()), Act::none());
  EXPECT_EQ(g, HotkeyGesture{});
  step_gesture(g, In::press());
  step_gesture(g, In::tick(1));
  // Taken after a tick has set the deadline, so the comparison also shows that a repeated press
  // does not restart the hold.
  HotkeyGesture before = g;
  EXPECT_EQ(step_gesture(g, In::press()), Act::none());
  EXPECT_EQ(g, before);
}

TEST(Gesture, PressEndsLatchedRecordingAndItsReleaseIsIgnored) {
  HotkeyGesture g;
  g.phase = GesturePhase::Recording;  // written by the caller's double-tap rule
  g.mode = RecordingMode::Toggle;
  EXPECT_EQ(step_gesture(g, In::tick(10)), Act::none());
  EXPECT_EQ(step_gesture(g, In::press()), Act::stop());
  // The press has already stopped the recording, so its release must not count as a tap or a
  // second stop.
  EXPECT_EQ(step_gesture(g, In::release()), Act::none());
  EXPECT_EQ(step_gesture(g, In::tick(1000)), Act::none());
  EXPECT_EQ(g, HotkeyGesture{});
}

TEST(Gesture, ReleaseDuringLatchedRecordingKeepsRecording) {
  HotkeyGesture g;
  step_gesture(g, In::press());
  step_gesture(g, In::release());  // the second tap; the caller latches
  g.phase = GesturePhase::Recording;
  g.mode = RecordingMode::Toggle;
  EXPECT_EQ(step_gesture(g, In::tick(50)), Act::none());
  EXPECT_EQ(g.phase, GesturePhase::Recording);
}

TEST(Gesture, ModeNames) {
  EXPECT_EQ(recording_mode_name(RecordingMode::PushToTalk), "PushToTalk");
  EXPECT_EQ(recording_mode_name(RecordingMode::Toggle), "Toggle");
}

}  // namespace
}  // namespace orlisk
