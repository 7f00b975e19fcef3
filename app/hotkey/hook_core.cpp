/*
 * Decides from a stream of key events when the hotkey starts and stops being held. Each physical
 * event first updates the held-key snapshot, which is then matched against the binding; an edge is
 * reported only when the match differs from the active flag, so auto-repeat sends nothing new. The
 * verdict depends on that flag after the update, and replacing the binding can also end a hold.
 */
#include "app/hotkey/hook_core.h"

#include <algorithm>


namespace orlisk {
namespace {

bool* flag_for(HeldKeys& held, HotkeyModifier m) {
  switch (m) {
    case HotkeyModifier::Ctrl: return &held.ctrl;
    case HotkeyModifier::Alt: return &held.alt;
    case HotkeyModifier::Shift: return &held.shift;
    case HotkeyModifier::Meta: return &held.meta;
  }
  return &held.ctrl;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

// Drops what the tracking holds but the keyboard no longer does.
void drop_stale(HeldKeys& held, const KeysDown& down) {
  // Each flag can only be cleared here: a key that is down but was never tracked is not added.
  held.ctrl = held.ctrl && down.ctrl;
  held.shift = held.shift && down.shift;
  held.meta = held.meta && down.meta;
  held.alt = held.alt && (down.alt_left || down.alt_right);
  if (!held.alt ||
      (held.alt_side == AltSide::Left && !down.alt_left) ||
      (held.alt_side == AltSide::Right && !down.alt_right)) {
    held.alt_side = AltSide::Unknown;
  }
  if (held.key && down.named && !down.named(*held.key)) held.key.reset();
}

}  // namespace

void HookCore::track(const HookInput& in) {
  const HookKey& k = in.key;
  if (k.kind == HookKey::Kind::Modifier) {
    *flag_for(held_, k.modifier) = in.press;
    if (k.modifier == HotkeyModifier::Alt) held_.alt_side = in.press ? k.side : AltSide::Unknown;
  } else if (k.kind == HookKey::Kind::Named) {
    if (in.press) {
      held_.key = std::string(k.name);
    } else if (held_.key && *held_.key == k.name) {
      held_.key.reset();
    }
  }
}

bool HookCore::belongs(const HookKey& k) const {
  if (k.kind == HookKey::Kind::Modifier) {
    // The Alt side is ignored, so while a right-Alt binding is active the left Alt is swallowed
    // too.
    return std::ranges::find(binding_.modifiers, k.modifier) != binding_.modifiers.end();
  }
  if (k.kind == HookKey::Kind::Named) return binding_.key && ascii_iequal(*binding_.key, k.name);
  return false;
}

HookOutcome HookCore::on_key(const HookInput& in, const std::function<KeysDown()>& keys_down) {
  // Returning before track() keeps synthetic presses and releases out of the snapshot, so pasted
  // keys can neither complete nor break a hold.
  if (in.injected) return {};
  track(in);
  HookOutcome out;
  bool matches = binding_matches(held_, binding_);
  // The real key state is asked for only when an edge is about to fire, not on every event or
  // repeat.
  if (matches && !active_ && keys_down) {
    drop_stale(held_, keys_down());
    matches = binding_matches(held_, binding_);
  }
  if (matches && !active_) {
    active_ = true;
    out.edge = HotkeyEdge::Pressed;
  } else if (!matches && active_) {
    active_ = false;
    out.edge = HotkeyEdge::Released;
    if (!in.press && in.key.kind == HookKey::Kind::Modifier &&
        in.key.modifier == HotkeyModifier::Meta) {
      out.verdict = HookVerdict::SwallowAndMaskMeta;
    }
    return out;
  }
  // Covers the press that completed the binding and its repeats; keys outside the binding still
  // pass.
  if (active_ && belongs(in.key)) out.verdict = HookVerdict::Swallow;
  return out;
}

std::optional<HotkeyEdge> HookCore::set_binding(HotkeyBinding binding) {
  binding_ = std::move(binding);
  // Only Released can come from here. If the held keys already match the new binding while
  // inactive, Pressed waits for the next physical key event.
  if (active_ && !binding_matches(held_, binding_)) {
    active_ = false;
    return HotkeyEdge::Released;
  }
  return std::nullopt;
}

}  // namespace orlisk
