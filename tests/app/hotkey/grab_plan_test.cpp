/*
 * Tables of expected results check the lookups around key grabs. A binding goes through
 * plan_grabs, which answers with the keys whose press completes it, each paired with the modifiers
 * that must be held at that moment. The other tests translate X11 keycodes to hook keys and back,
 * and turn a binding's key text into a named key.
 */
#include "app/hotkey/grab_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "app/hotkey/hook_keys.h"
#include "app/hotkey/x11_keymap.h"

namespace orlisk {
namespace {

using M = HotkeyModifier;
const HookKey kCtrl = HookKey::mod(M::Ctrl);
const HookKey kWin = HookKey::mod(M::Meta);
const HookKey kShift = HookKey::mod(M::Shift);
const HookKey kAlt = HookKey::mod(M::Alt);

TEST(GrabPlan, CompletingPresses) {
  struct Case {
    std::string name;
    HotkeyBinding binding;
    // Compared as a vector, so order counts: the binding {Meta, Ctrl} must still give the Ctrl
    // entry first and the Win entry second.
    std::vector<GrabSpec> plan;
  };
  const Case cases[] = {
      {"modifiers only: each with the others held",
       {{M::Meta, M::Ctrl}, {}, {}},
       {{kCtrl, {kWin}}, {kWin, {kCtrl}}}},
      {"a key: only the key, with every modifier held",
       {{M::Ctrl, M::Shift}, "f9", {}},
       {{HookKey::named("F9"), {kCtrl, kShift}}}},
      {"one right Alt: that key alone",
       {{M::Alt}, {}, KeySide::Right},
       {{HookKey::mod(M::Alt, AltSide::Right), {}}}},
      {"the side means nothing beside other modifiers",
       {{M::Ctrl, M::Alt}, {}, KeySide::Right},
       {{kCtrl, {kAlt}}, {kAlt, {kCtrl}}}},
      {"duplicates grab once", {{M::Ctrl, M::Ctrl}, {}, {}}, {{kCtrl, {}}}},
      {"a key outside the names is never held", {{M::Ctrl}, "PAUSE", {}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plan_grabs(c.binding), c.plan);
  }
}

TEST(X11Keymap, PhysicalKeysBothWays) {
  struct Case {
    unsigned keycode;
    HookKey key;
  };
  // Ctrl, Shift and Win lose their side here (105, 62 and 134 are right-hand keys), while 64 and
  // 108 keep theirs, because a binding may ask for the right Alt alone.
  const Case cases[] = {
      {24, HookKey::named("Q")},          {38, HookKey::named("A")},
      {19, HookKey::named("0")},          {75, HookKey::named("F9")},
      {96, HookKey::named("F12")},        {104, HookKey::named("ENTER")},
      {9, HookKey::named("ESC")},         {119, HookKey::named("DELETE")},
      {105, kCtrl},                       {62, kShift},
      {134, kWin},                        {64, HookKey::mod(M::Alt, AltSide::Left)},
      {108, HookKey::mod(M::Alt, AltSide::Right)},
      {113, HookKey{}},  // an arrow key has no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keycode);
    EXPECT_EQ(hook_key_for_keycode(c.keycode), c.key);
  }
  // An Alt with no side given stands for both physical keys.
  EXPECT_EQ(keycodes_for_hook_key(kAlt), (std::vector<unsigned>{64, 108}));
  EXPECT_EQ(keycodes_for_hook_key(HookKey::mod(M::Alt, AltSide::Right)),
            (std::vector<unsigned>{108}));
  // Main and keypad Enter share one name, so the way back yields two keycodes.
  EXPECT_EQ(keycodes_for_hook_key(HookKey::named("ENTER")), (std::vector<unsigned>{36, 104}));
  EXPECT_EQ(keycodes_for_hook_key(kWin), (std::vector<unsigned>{133, 134}));
}

TEST(HookKeys, BindingKeyNames) {
  EXPECT_EQ(named_hook_key("f4"), HookKey::named("F4"));
  EXPECT_EQ(named_hook_key("Esc"), HookKey::named("ESC"));
  EXPECT_EQ(named_hook_key("space"), HookKey::named("SPACE"));
  // A name outside the known set gives nullopt, as does empty text; letter case is ignored.
  EXPECT_EQ(named_hook_key("F13"), std::nullopt);
  EXPECT_EQ(named_hook_key(""), std::nullopt);
}

}  // namespace
}  // namespace orlisk
