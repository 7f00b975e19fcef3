// The keyboard hook on the test desktop: physical-looking chords through the
// X server's keyboard device, injected chords through xdotool, and a focused
// GTK window that must not see the binding's own keys.
#include "app/hotkey/hotkey_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/dictation/hotkey_queue.h"
#include "support/command.h"
#include "support/fake_keyboard.h"
#include "support/target_window.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using M = HotkeyModifier;
constexpr auto P = HotkeyEdge::Pressed;
constexpr auto R = HotkeyEdge::Released;

// Evdev keycodes.
constexpr int kCtrlL = 37, kShiftL = 50, kSuperL = 133, kF9 = 75, kA = 38;

const HotkeyBinding kCtrlWin{{M::Ctrl, M::Meta}, {}, {}};

class HotkeyHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/with-desktop)";
    window_ = std::make_unique<test::TargetWindow>();
    ASSERT_TRUE(window_->focused()) << "the test window did not get the focus";
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    events_ = std::make_shared<HotkeyQueue>();
  }
  void TearDown() override {
    if (hook_) {
      hook_->shutdown();
      hook_.reset();
    }
    test_reset_hotkey_hook_cell();
  }

  void install(const HotkeyBinding& binding) {
    auto hook = install_hotkey_hook(events_, binding);
    ASSERT_TRUE(hook.has_value()) << hook.error().chain();
    hook_ = std::move(*hook);
  }

  // Presses (positive) and releases (negative keycodes) one after another,
  // then lets the window take what reached it.
  void play(std::initializer_list<int> keys) {
    window_->run_worker([&] {
      for (int k : keys) {
        keyboard_.key(static_cast<unsigned>(std::abs(k)), k > 0);
        std::this_thread::sleep_for(30ms);
      }
    });
  }

  // The edges sent so far, waiting (at most 3 s) until there are `count`,
  // then a little longer for any extra one.
  std::vector<HotkeyEdge> edges(std::size_t count) {
    window_->spin_until(
        [&] {
          auto more = events_->drain();
          seen_.insert(seen_.end(), more.begin(), more.end());
          return seen_.size() >= count;
        },
        3s);
    window_->spin_until([] { return false; }, 200ms);
    auto more = events_->drain();
    seen_.insert(seen_.end(), more.begin(), more.end());
    return seen_;
  }

  bool window_saw(const std::string& keyval) const {
    return std::ranges::any_of(window_->keys(),
                               [&](const test::KeyRecord& r) { return r.name == keyval; });
  }
  bool window_saw_press(const std::string& keyval) const {
    return std::ranges::any_of(window_->keys(), [&](const test::KeyRecord& r) {
      return r.press && r.name == keyval;
    });
  }

  std::unique_ptr<test::TargetWindow> window_;
  test::FakeKeyboard keyboard_;
  std::shared_ptr<HotkeyQueue> events_;
  std::unique_ptr<HotkeyHook> hook_;
  std::vector<HotkeyEdge> seen_;
};

TEST_F(HotkeyHookTest, CtrlWinGivesOnePressedAndOneReleasedAndTheWindowSeesNoWin) {
  install(kCtrlWin);
  play({kCtrlL, kSuperL, kSuperL, -kSuperL, -kCtrlL});
  EXPECT_EQ(edges(2), (std::vector<HotkeyEdge>{P, R}));
  EXPECT_FALSE(window_saw("Super_L"));
  EXPECT_TRUE(window_saw("Control_L"));  // pressed before the binding was complete
}

TEST_F(HotkeyHookTest, WinFirstThenCtrlInEitherReleaseOrder) {
  install(kCtrlWin);
  play({kSuperL, kCtrlL, -kCtrlL, -kSuperL, kSuperL, kCtrlL, -kSuperL, -kCtrlL});
  EXPECT_EQ(edges(4), (std::vector<HotkeyEdge>{P, R, P, R}));
}

TEST_F(HotkeyHookTest, KeyBindingSwallowsItsKeyAndAnotherLetterEndsIt) {
  install({{M::Ctrl, M::Shift}, "f9", {}});
  play({kCtrlL, kShiftL, kF9, -kF9, kF9, kA, -kA, -kF9, -kShiftL, -kCtrlL});
  EXPECT_EQ(edges(4), (std::vector<HotkeyEdge>{P, R, P, R}));
  // The binding's key is never pressed in the window; its last release,
  // after the letter ended the binding, passes as any key's would.
  EXPECT_FALSE(window_saw_press("F9"));
}

TEST_F(HotkeyHookTest, InjectedChordGivesNothingAndReachesTheWindow) {
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is needed";
  install(kCtrlWin);
  window_->run_worker([] {
    test::run_command("xdotool keydown ctrl keydown super keyup super keyup ctrl");
  });
  EXPECT_EQ(edges(0), std::vector<HotkeyEdge>{});
  EXPECT_TRUE(window_->spin_until([&] { return window_saw("Super_L"); }, 2s));
}

// The keyboard is given back with the Released edge: a key pressed while
// the old combination is still held reaches the window.
TEST_F(HotkeyHookTest, RebindingWhileHeldReleasesAtOnce) {
  install(kCtrlWin);
  play({kCtrlL, kSuperL});
  EXPECT_EQ(edges(1), std::vector<HotkeyEdge>{P});
  hook_->update_binding({{M::Ctrl, M::Shift}, {}, {}});
  EXPECT_EQ(edges(2), (std::vector<HotkeyEdge>{P, R}));
  play({kA, -kA, -kSuperL, -kCtrlL, kCtrlL, kShiftL, -kShiftL, -kCtrlL});
  EXPECT_EQ(edges(4), (std::vector<HotkeyEdge>{P, R, P, R}));
  EXPECT_TRUE(window_saw_press("a"));
}

TEST_F(HotkeyHookTest, SecondInstallFailsAndShutdownStopsTheEdges) {
  install(kCtrlWin);
  auto second = install_hotkey_hook(events_, kCtrlWin);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().outermost(), "hotkey hook already initialized");
  hook_->shutdown();
  hook_.reset();
  play({kCtrlL, kSuperL, -kSuperL, -kCtrlL});
  EXPECT_EQ(edges(0), std::vector<HotkeyEdge>{});
  EXPECT_TRUE(window_saw("Super_L"));  // no grab is left behind
}

}  // namespace
}  // namespace orlisk
