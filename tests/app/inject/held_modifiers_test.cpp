// Which modifier keys the user holds, as the X11 key sender reads them on
// the test desktop: keys of the X server's own keyboard device count, keys
// held through XTEST (the program's own, xdotool's) and keys that are no
// modifiers do not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/platform/x11/x11_key_sender.h"
#include "support/command.h"
#include "support/fake_keyboard.h"
#include "support/held_keys.h"

namespace orlisk {
namespace {

TEST(HeldModifiers, OnlyTheUsersModifierKeysCount) {
  if (!std::getenv("DISPLAY") || !test::have_program("xdotool")) {
    GTEST_SKIP() << "needs the test desktop (scripts/with-desktop) and xdotool";
  }
  test::FakeKeyboard keyboard;
  ASSERT_TRUE(keyboard.ok()) << "no X keyboard device to send physical-looking keys";
  struct Case {
    std::vector<const char*> physical;  // keysym names held on the keyboard device
    const char* synthetic;              // xdotool keys held through XTEST
    std::vector<std::string> held;
  };
  const std::vector<Case> cases = {
      {{}, "", {}},
      {{"Control_L", "Super_L"}, "", {"Control_L", "Super_L"}},
      {{"Shift_L", "a"}, "", {"Shift_L"}},
      {{"Alt_L", "Control_R"}, "", {"Alt_L", "Control_R"}},
      {{}, "ctrl super", {}},
      {{"Shift_R"}, "ctrl", {"Shift_R"}},
  };
  X11KeySender sender;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.held) + " xtest: " + c.synthetic);
    std::vector<unsigned> codes;
    for (const char* name : c.physical) codes.push_back(test::keycode_of(name));
    for (unsigned code : codes) keyboard.key(code, true);
    const std::string synthetic = c.synthetic;
    std::string down, up;
    for (std::size_t at = 0; at < synthetic.size();) {
      std::size_t end = synthetic.find(' ', at);
      if (end == std::string::npos) end = synthetic.size();
      down += " keydown " + synthetic.substr(at, end - at);
      up += " keyup " + synthetic.substr(at, end - at);
      at = end + 1;
    }
    if (!down.empty()) ASSERT_TRUE(test::run_command("xdotool" + down));

    Result<std::vector<std::string>> held = sender.held_modifiers();

    if (!up.empty()) ASSERT_TRUE(test::run_command("xdotool" + up));
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) keyboard.key(*it, false);
    ASSERT_TRUE(held.has_value()) << held.error().chain();
    EXPECT_EQ(*held, c.held);
    EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  }
}

}  // namespace
}  // namespace orlisk
