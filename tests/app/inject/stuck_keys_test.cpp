// Keys left held down in the X server: quitting while a paste or typing run
// is between its key presses, and a process killed mid-paste. Afterwards no
// key may be down (autorepeat would type it on and on) and the focused
// window must get no stray characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "app/inject/injection_gate.h"
#include "app/platform/x11/x11_key_sender.h"
#include "support/command.h"
#include "support/held_keys.h"
#include "support/target_window.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

class StuckKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/with-desktop)";
    window_ = std::make_unique<test::TargetWindow>();
    ASSERT_TRUE(window_->focused()) << "the test window did not get the focus";
  }
  void TearDown() override { test_reopen_injection_gate(); }

  std::unique_ptr<test::TargetWindow> window_;
};

TEST_F(StuckKeys, QuitDuringTypingLetsGoOfEveryKey) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "abcdefghij";
  X11KeySender sender;
  Status typed;
  std::atomic<bool> closed_in_time{false};
  window_->run_worker([&] {
    std::thread quit([&] {
      // While the run is typing (it takes well over a second), quit as the
      // tray's Выход does.
      std::this_thread::sleep_for(300ms);
      closed_in_time = close_injection_gate(1s);
    });
    typed = sender.type_unicode(text);
    quit.join();
  });
  EXPECT_TRUE(closed_in_time);
  ASSERT_FALSE(typed.has_value());
  EXPECT_EQ(typed.error().message, "no keys are pressed while the program quits");
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  const std::string shown = window_->settled_text();
  EXPECT_LT(shown.size(), text.size());
  EXPECT_EQ(shown, text.substr(0, shown.size()));  // a clean prefix, nothing stray
}

TEST_F(StuckKeys, NothingIsPressedOnceQuittingHasBegun) {
  ASSERT_TRUE(close_injection_gate(1s));
  X11KeySender sender;
  Status pasted, typed;
  window_->run_worker([&] {
    pasted = sender.send_paste();
    typed = sender.type_unicode("abc");
  });
  ASSERT_FALSE(pasted.has_value());
  ASSERT_FALSE(typed.has_value());
  EXPECT_EQ(pasted.error().message, "no keys are pressed while the program quits");
  EXPECT_EQ(window_->settled_text(), "");
  EXPECT_TRUE(window_->keys().empty());
}

TEST_F(StuckKeys, KeysOfAProcessKilledMidPasteAreReleasedAtStart) {
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is needed";
  const unsigned ctrl = test::keycode_of("Control_L");
  const unsigned v = test::keycode_of("v");
  // xdotool presses through XTEST and ends without letting go, as a
  // process killed between the presses and releases of its Ctrl+V does.
  ASSERT_TRUE(test::run_command("xdotool keydown Control_L keydown v"));
  auto held = test::held_keycodes();
  ASSERT_NE(std::find(held.begin(), held.end(), ctrl), held.end());
  ASSERT_NE(std::find(held.begin(), held.end(), v), held.end());

  auto released = release_keys_held_by_xtest();
  ASSERT_TRUE(released.has_value()) << released.error().chain();
  EXPECT_EQ(*released, 2);
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  // Nothing keeps arriving in the window once the keys are up.
  const std::string before = window_->settled_text();
  window_->spin_until([] { return false; }, 700ms);
  EXPECT_EQ(window_->text(), before);

  auto again = release_keys_held_by_xtest();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, 0);
}

}  // namespace
}  // namespace orlisk
