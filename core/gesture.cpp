#include "core/gesture.h"

namespace orlisk {

std::string_view recording_mode_name(RecordingMode mode) {
  return mode == RecordingMode::Toggle ? "Toggle" : "PushToTalk";
}

namespace {

GestureAction on_press(HotkeyGesture& g) {
  if (g.key_down) return GestureAction::none();
  if (g.phase == GesturePhase::Recording && g.mode == RecordingMode::Toggle) {
    // Clearing key_down here makes the release of this same press a no-op,
    // so the press that ends a latched recording cannot start another one.
    g.key_down = false;
    g.phase = GesturePhase::Idle;
    g.mode.reset();
    g.hold_deadline.reset();
    return GestureAction::stop();
  }
  g.key_down = true;
  if (g.phase == GesturePhase::Idle) g.phase = GesturePhase::Pressed;
  return GestureAction::none();
}

GestureAction on_release(HotkeyGesture& g) {
  if (!g.key_down) return GestureAction::none();
  g.key_down = false;
  g.hold_deadline.reset();
  switch (g.phase) {
    case GesturePhase::Idle:
      return GestureAction::none();
    case GesturePhase::Pressed:  // a tap; the caller decides about double taps
      g.phase = GesturePhase::Idle;
      return GestureAction::none();
    case GesturePhase::Recording:
      if (g.mode == RecordingMode::PushToTalk) {
        g.phase = GesturePhase::Idle;
        g.mode.reset();
        return GestureAction::stop();
      }
      return GestureAction::none();
  }
  return GestureAction::none();
}

GestureAction on_tick(HotkeyGesture& g, std::uint64_t now) {
  if (g.phase != GesturePhase::Pressed || !g.key_down) return GestureAction::none();
  if (!g.hold_deadline) {
    g.hold_deadline = now + kHoldThresholdMs;
    return GestureAction::none();
  }
  if (now < *g.hold_deadline) return GestureAction::none();
  g.phase = GesturePhase::Recording;
  g.mode = RecordingMode::PushToTalk;
  g.hold_deadline.reset();
  // A tap right after a push-to-talk recording must not pair with one before it.
  g.last_tap.reset();
  return GestureAction::start(RecordingMode::PushToTalk);
}

}  // namespace

GestureAction step_gesture(HotkeyGesture& g, GestureInput input) {
  switch (input.kind) {
    case GestureInput::Kind::Press:
      return on_press(g);
    case GestureInput::Kind::Release:
      return on_release(g);
    case GestureInput::Kind::Tick:
      return on_tick(g, input.now_ms);
  }
  return GestureAction::none();
}

}  // namespace orlisk
