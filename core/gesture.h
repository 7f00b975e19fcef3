// The hotkey gesture machine: Pressed/Released edges and clock ticks in,
// recording starts and stops out.
//
// Holding the binding for kHoldThresholdMs starts a push-to-talk recording
// that ends on release; a shorter press is a tap and starts nothing. The
// machine never latches a Toggle recording itself: the dictation loop sees a
// tap (phase Pressed before the step, Idle after), applies its own
// double-tap rule and then writes phase Recording and mode Toggle into the
// machine, which ends that recording on the next press.
//
//   HotkeyGesture g;
//   step_gesture(g, GestureInput::press());
//   step_gesture(g, GestureInput::tick(10));   // sets the deadline to 160
//   step_gesture(g, GestureInput::tick(160));  // == GestureAction::start(PushToTalk)
//
// Feed each edge on receipt and one tick per loop pass after the edges;
// feed nothing while dictation is paused. Times come from one monotonic
// millisecond clock chosen by the caller.
// Thread rule: a plain value owned by the dictation loop's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orlisk {

enum class RecordingMode : std::uint8_t { PushToTalk = 0, Toggle = 1 };
enum class GesturePhase : std::uint8_t { Idle = 0, Pressed = 1, Recording = 2 };

inline constexpr std::uint64_t kHoldThresholdMs = 150;

// "PushToTalk" or "Toggle", as the dictation loop logs the mode.
std::string_view recording_mode_name(RecordingMode mode);

struct HotkeyGesture {
  std::optional<std::uint64_t> hold_deadline;  // when a held press turns into a recording
  std::optional<std::uint64_t> last_tap;       // the caller's; cleared on a push-to-talk start
  bool key_down = false;                       // a press not yet released
  GesturePhase phase = GesturePhase::Idle;
  std::optional<RecordingMode> mode;           // of the current recording

  bool operator==(const HotkeyGesture&) const = default;
};

struct GestureInput {
  enum class Kind : std::uint8_t { Press, Release, Tick };
  Kind kind = Kind::Tick;
  std::uint64_t now_ms = 0;  // Tick only

  static GestureInput press() { return {Kind::Press, 0}; }
  static GestureInput release() { return {Kind::Release, 0}; }
  static GestureInput tick(std::uint64_t now_ms) { return {Kind::Tick, now_ms}; }
};

struct GestureAction {
  enum class Kind : std::uint8_t { None, Start, Stop };
  Kind kind = Kind::None;
  RecordingMode mode = RecordingMode::PushToTalk;  // Start only

  static GestureAction none() { return {}; }
  static GestureAction start(RecordingMode m) { return {Kind::Start, m}; }
  static GestureAction stop() { return {Kind::Stop, RecordingMode::PushToTalk}; }
  bool operator==(const GestureAction&) const = default;
};

// Advances the machine by one input. Returns None, Start(PushToTalk) or
// Stop; cannot fail.
GestureAction step_gesture(HotkeyGesture& g, GestureInput input);

}  // namespace orlisk
