// The keyboard hook's rules, apart from any window system: it keeps the
// snapshot of held keys, matches it against the binding on every physical
// key event, answers the edge to send to the dictation loop (Pressed when
// the binding becomes fully held, Released when it stops being held) and
// whether the event is to be swallowed, and skips injected events.
//
//   HookCore core(binding);
//   HookOutcome o = core.on_key({key, /*press=*/true, /*injected=*/false});
//   if (o.edge) queue->push(*o.edge);
//   if (o.verdict != HookVerdict::Pass) ... keep the event from the app ...
//
// The platform adapter names keys with HookKey (the names of bindings, or a
// modifier kind with its side) and carries the verdict out.
//
// Thread rule: a plain value, owned by the hook thread.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/dictation/engine_ports.h"
#include "core/bindings.h"

namespace orlisk {

// One key as the hook sees it.
struct HookKey {
  enum class Kind : std::uint8_t { Other, Named, Modifier };
  Kind kind = Kind::Other;
  // Named: "A".."Z", "0".."9", "F1".."F12", "SPACE", "TAB", "ENTER",
  // "DELETE", "ESC" (static storage).
  std::string_view name;
  // Modifier: its kind, and for Alt which key (Unknown when it cannot be
  // told; such a press never matches a right- or left-only binding).
  HotkeyModifier modifier = HotkeyModifier::Ctrl;
  AltSide side = AltSide::Unknown;

  static HookKey named(std::string_view n) { return {Kind::Named, n, {}, AltSide::Unknown}; }
  static HookKey mod(HotkeyModifier m, AltSide s = AltSide::Unknown) {
    return {Kind::Modifier, {}, m, s};
  }
  bool operator==(const HookKey&) const = default;
};

struct HookInput {
  HookKey key;
  bool press = true;      // false: a release
  bool injected = false;  // synthetic input (ours or another program's)
};

enum class HookVerdict : std::uint8_t {
  Pass,                // the application gets the event
  Swallow,             // the event belongs to the held binding
  SwallowAndMaskMeta,  // a Win release ended the binding: swallow it and
                       // mask it with a harmless key pair
};

struct HookOutcome {
  std::optional<HotkeyEdge> edge;
  HookVerdict verdict = HookVerdict::Pass;
  bool operator==(const HookOutcome&) const = default;
};

// The keys really down now, as the window system reports them.
struct KeysDown {
  bool ctrl = false, shift = false, meta = false;
  bool alt_left = false, alt_right = false;
  std::function<bool(std::string_view name)> named;  // whether that key is down
};

class HookCore {
 public:
  explicit HookCore(HotkeyBinding binding) : binding_(std::move(binding)) {}

  // One key event. Before a Pressed edge, `keys_down` (when given) is asked
  // for the real key state: tracked keys that are no longer down (their
  // release was never seen, e.g. across a screen lock) are dropped first,
  // so a stale modifier can never fire the hotkey.
  HookOutcome on_key(const HookInput& input,
                     const std::function<KeysDown()>& keys_down = nullptr);

  // Replaces the binding; Released when it was active and the new one does
  // not match the held keys.
  std::optional<HotkeyEdge> set_binding(HotkeyBinding binding);

  const HotkeyBinding& binding() const { return binding_; }
  const HeldKeys& held() const { return held_; }
  bool active() const { return active_; }

 private:
  void track(const HookInput& input);
  bool belongs(const HookKey& key) const;

  HotkeyBinding binding_;
  HeldKeys held_;
  bool active_ = false;
};

}  // namespace orlisk
