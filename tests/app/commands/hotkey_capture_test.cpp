// The hotkey held back while the settings page captures a combination: the
// binding it hands the hook completes on no key press and grabs no key, and
// ending the capture hands the configured binding back.
#include "app/commands/hotkey_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/dictation/dictation_service.h"
#include "app/hotkey/grab_plan.h"
#include "app/hotkey/hook_core.h"
#include "app/state/app_state.h"
#include "core/config.h"

namespace orlisk {
namespace {

using M = HotkeyModifier;

// Records every binding handed to the hook.
struct RecordingHook final : HotkeyHookHandle {
  std::shared_ptr<std::vector<HotkeyBinding>> seen = std::make_shared<std::vector<HotkeyBinding>>();
  void update_binding(const HotkeyBinding& binding) override { seen->push_back(binding); }
  void shutdown() override {}
};

TEST(HotkeyCapture, InertBindingGrabsNothing) { EXPECT_TRUE(plan_grabs(inert_binding()).empty()); }

TEST(HotkeyCapture, NoKeySequenceCompletesTheInertBinding) {
  const std::vector<HookKey> keys = {
      HookKey::mod(M::Ctrl),  HookKey::mod(M::Meta), HookKey::mod(M::Shift),
      HookKey::mod(M::Alt, AltSide::Left), HookKey::mod(M::Alt, AltSide::Right),
      HookKey::named("A"), HookKey::named("F9"), HookKey::named("SPACE"), HookKey{}};
  HookCore core(inert_binding());
  // Every key alone, every pair in both orders, each pressed and released.
  for (const HookKey& a : keys) {
    for (const HookKey& b : keys) {
      for (const HookInput& in : {HookInput{a, true, false}, HookInput{b, true, false},
                                  HookInput{b, false, false}, HookInput{a, false, false}}) {
        HookOutcome out = core.on_key(in);
        EXPECT_FALSE(out.edge.has_value());
        EXPECT_EQ(out.verdict, HookVerdict::Pass);
      }
    }
  }
}

TEST(HotkeyCapture, CaptureHandsTheInertBindingAndEndingItTheConfiguredOne) {
  AppConfig config = default_config();
  config.hotkey.binding = HotkeyBinding{{M::Ctrl, M::Shift}, "A", {}};
  AppState state(config, nullptr, nullptr, false);
  auto hook = std::make_unique<RecordingHook>();
  auto seen = hook->seen;
  state.set_dictation(std::make_unique<DictationService>(std::move(hook), nullptr, nullptr, nullptr));

  set_hotkey_capture(state, false);  // no capture yet: the hook is left alone
  set_hotkey_capture(state, true);
  set_hotkey_capture(state, false);
  set_hotkey_capture(state, false);
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0], inert_binding());
  EXPECT_EQ((*seen)[1], config.hotkey.binding);
}

TEST(HotkeyCapture, WithoutADictationServiceNothingHappens) {
  AppState state(default_config(), nullptr, nullptr, false);
  set_hotkey_capture(state, true);
  set_hotkey_capture(state, false);
  EXPECT_FALSE(state.has_dictation());
}

}  // namespace
}  // namespace orlisk
