/*
 * Scripted key events go into HookCore, and after each one the reported edge and the verdict on
 * the key are checked. The table test gives every case a fresh core, so the steps of a case build
 * on the same held keys and active state. The other tests change the binding while keys are down,
 * and pass on_key a snapshot of the keys really down, which corrects what the core remembers
 * before a press is reported.
 */
#include "app/hotkey/hook_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlisk {
namespace {

using M = HotkeyModifier;
using V = HookVerdict;
constexpr auto P = HotkeyEdge::Pressed;
constexpr auto R = HotkeyEdge::Released;

HookInput down(HookKey k) { return {k, true, false}; }
HookInput up(HookKey k) { return {k, false, false}; }
HookInput injected(HookInput in) {
  in.injected = true;
  return in;
}
const HookKey kCtrl = HookKey::mod(M::Ctrl);
const HookKey kWin = HookKey::mod(M::Meta);
const HookKey kShift = HookKey::mod(M::Shift);
const HookKey kAltL = HookKey::mod(M::Alt, AltSide::Left);
const HookKey kAltR = HookKey::mod(M::Alt, AltSide::Right);
// An Alt whose side is not known must not satisfy a binding that asks for the right Alt.
const HookKey kAltAny = HookKey::mod(M::Alt, AltSide::Unknown);
const HookKey kF9 = HookKey::named("F9");
const HookKey kA = HookKey::named("A");
const HookKey kArrow{};  // a key without a name

// One event and its expected outcome, an edge plus a verdict; an empty outcome means no edge, with
// the key passed on.
struct Step {
  HookInput in;
  HookOutcome out;
};

struct Case {
  std::string name;
  HotkeyBinding binding;
  std::vector<Step> steps;
};

const HotkeyBinding kCtrlWin{{M::Ctrl, M::Meta}, {}, {}};

TEST(HookCore, EventSequences) {
  // An extra modifier and an extra letter both end the match, but differ afterwards: releasing
  // Shift brings a new Pressed edge, while releasing A brings none although F9 is still down.
  // Edges can therefore come from a release as well as from a press.
  const Case cases[] = {
      {"Ctrl then Win; repeats swallowed; Win release masked",
       kCtrlWin,
       {{down(kCtrl), {}},
        {down(kWin), {P, V::Swallow}},
        {down(kWin), {{}, V::Swallow}},
        {down(kCtrl), {{}, V::Swallow}},
        {up(kWin), {R, V::SwallowAndMaskMeta}},
        {up(kCtrl), {}}}},
      {"Win then Ctrl, Ctrl released first passes",
       kCtrlWin,
       {{down(kWin), {}}, {down(kCtrl), {P, V::Swallow}}, {up(kCtrl), {R, V::Pass}}, {up(kWin), {}}}},
      {"order in the list does not matter",
       {{M::Meta, M::Ctrl}, {}, {}},
       {{down(kCtrl), {}}, {down(kWin), {P, V::Swallow}}}},
      {"an extra modifier breaks the match",
       kCtrlWin,
       {{down(kCtrl), {}}, {down(kWin), {P, V::Swallow}}, {down(kShift), {R, V::Pass}},
        {up(kShift), {P, V::Pass}}}},
      {"right Alt binding: left Alt and unknown Alt never match",
       {{M::Alt}, {}, KeySide::Right},
       {{down(kAltL), {}}, {up(kAltL), {}}, {down(kAltAny), {}}, {up(kAltAny), {}},
        {down(kAltR), {P, V::Swallow}}, {up(kAltR), {R, V::Pass}}}},
      {"Ctrl+Right Alt matches either Alt",
       {{M::Ctrl, M::Alt}, {}, KeySide::Right},
       {{down(kCtrl), {}}, {down(kAltL), {P, V::Swallow}}}},
      {"Ctrl+Shift+F9; another letter ends it and passes",
       {{M::Ctrl, M::Shift}, "f9", {}},
       {{down(kCtrl), {}}, {down(kShift), {}}, {down(kF9), {P, V::Swallow}},
        {down(kF9), {{}, V::Swallow}}, {down(kA), {R, V::Pass}}, {up(kA), {}}, {up(kF9), {}}}},
      {"unnamed keys change nothing and pass while held",
       kCtrlWin,
       {{down(kCtrl), {}}, {down(kWin), {P, V::Swallow}}, {down(kArrow), {}}, {up(kArrow), {}},
        {up(kWin), {R, V::SwallowAndMaskMeta}}}},
      {"injected events pass unexamined",
       kCtrlWin,
       {{injected(down(kCtrl)), {}}, {injected(down(kWin)), {}}, {down(kCtrl), {}},
        {injected(up(kCtrl)), {}}, {down(kWin), {P, V::Swallow}},
        {injected(down(HookKey::named("V"))), {}}, {injected(up(kWin)), {}}}},
      {"a single-modifier binding",
       {{M::Ctrl}, {}, {}},
       {{down(kCtrl), {P, V::Swallow}}, {down(kCtrl), {{}, V::Swallow}}, {up(kCtrl), {R, V::Pass}}}},
      {"releases without a press are harmless",
       kCtrlWin,
       {{up(kWin), {}}, {up(kCtrl), {}}, {up(kWin), {}}, {down(kCtrl), {}},
        {down(kWin), {P, V::Swallow}}}},
      {"a duplicated release after the edge is harmless",
       kCtrlWin,
       {{down(kCtrl), {}}, {down(kWin), {P, V::Swallow}}, {up(kWin), {R, V::SwallowAndMaskMeta}},
        {up(kWin), {}}, {up(kCtrl), {}}, {up(kCtrl), {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HookCore core(c.binding);
    // Steps cannot be reordered or run alone, since each outcome depends on the keys the earlier
    // ones left held.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(core.on_key(c.steps[i].in), c.steps[i].out);
    }
  }
}

// Ctrl and Win stay down across the rebinding, so set_binding has to judge the new binding against
// keys already held. It returns Released when an active match is lost, but nothing when one
// appears.
TEST(HookCore, RebindingWhileHeld) {
  HookCore core(kCtrlWin);
  core.on_key(down(kCtrl));
  ASSERT_EQ(core.on_key(down(kWin)).edge, P);
  // Still matching: nothing.
  EXPECT_EQ(core.set_binding({{M::Meta, M::Ctrl}, {}, {}}), std::nullopt);
  EXPECT_TRUE(core.active());
  // No longer matching: Released at once, and the keys pass from then on.
  EXPECT_EQ(core.set_binding({{M::Ctrl, M::Shift}, {}, {}}), R);
  EXPECT_FALSE(core.active());
  // The hotkey is no longer active, so this Win release is neither swallowed nor masked as it
  // would be while Ctrl+Win matched.
  EXPECT_EQ(core.on_key(up(kWin)), HookOutcome{});
  // An inactive binding that now matches waits for the next key event.
  EXPECT_EQ(core.set_binding({{M::Ctrl}, {}, {}}), std::nullopt);
  EXPECT_FALSE(core.active());
  // The arrow is not part of the binding; its press only makes the core look again, and Ctrl, down
  // since the start, now matches on its own.
  EXPECT_EQ(core.on_key(down(kArrow)).edge, P);
}

TEST(HookCore, StaleModifierNeverFiresTheHotkey) {
  // The Ctrl release was never seen (the screen was locked meanwhile).
  HookCore core(kCtrlWin);
  core.on_key(down(kCtrl));
  // The snapshot already counts the key being pressed: Win is marked down while its own press is
  // handled.
  KeysDown only_win;
  only_win.meta = true;
  // From memory alone, Ctrl plus Win would complete the binding here. The snapshot says Ctrl is
  // up, so no edge is reported and Ctrl is dropped from the held keys.
  EXPECT_EQ(core.on_key(down(kWin), [&] { return only_win; }), HookOutcome{});
  EXPECT_FALSE(core.held().ctrl);
  // Pressing Ctrl again really completes it.
  KeysDown both = only_win;
  both.ctrl = true;
  EXPECT_EQ(core.on_key(down(kCtrl), [&] { return both; }), (HookOutcome{P, V::Swallow}));

  // A stale named key is dropped the same way.
  HookCore keyed({{M::Ctrl}, "A", {}});
  keyed.on_key(down(kA));
  KeysDown ctrl_only;
  ctrl_only.ctrl = true;
  // Asked about a key by name; answering false for each name means the remembered A is no longer
  // down.
  ctrl_only.named = [](std::string_view) { return false; };
  // Without the snapshot, the remembered A and this Ctrl press would together fire the hotkey.
  EXPECT_EQ(keyed.on_key(down(kCtrl), [&] { return ctrl_only; }), HookOutcome{});
  EXPECT_EQ(keyed.held().key, std::nullopt);

}

}  // namespace
}  // namespace orlisk
