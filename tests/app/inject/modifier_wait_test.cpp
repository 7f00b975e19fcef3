// The wait for the user's modifier keys, with a scripted keyboard and a
// pause that only counts: no real time passes.
#include "app/inject/modifier_wait.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

// Answers each probe with the next reading; the last one repeats.
struct ScriptedKeyboard {
  std::vector<Result<Keys>> readings;
  std::size_t asked = 0;
  Result<Keys> operator()() {
    const std::size_t i = std::min(asked++, readings.size() - 1);
    return readings[i];
  }
};

TEST(ModifierWait, WaitsUntilTheKeysAreUpOrTheLimitPasses) {
  struct Case {
    const char* what;
    std::vector<Result<Keys>> readings;
    int pauses_allowed;  // the pause refuses after this many (a quit)
    Keys held;
    std::chrono::milliseconds waited;
    std::size_t probes;
  };
  const Keys ctrl_win{"Control_L", "Super_L"};
  const Result<Keys> none = Keys{};
  const Result<Keys> broken = std::unexpected(Error("cannot read the keyboards: BadDevice"));
  const std::vector<Case> cases = {
      {"nothing held: no wait", {none}, 1000, {}, 0ms, 1},
      {"let go after three looks", {ctrl_win, ctrl_win, Keys{"Control_L"}, none}, 1000, {}, 30ms, 4},
      {"held past the limit", {ctrl_win}, 1000, ctrl_win, 100ms, 11},
      {"quitting ends the wait", {ctrl_win}, 2, ctrl_win, 20ms, 3},
      {"a keyboard that cannot be asked holds nothing back", {ctrl_win, broken}, 1000, {}, 10ms, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKeyboard keyboard{c.readings};
    int pauses = 0;
    std::chrono::milliseconds slept{0};
    const ModifierWait w = wait_for_modifiers_up(
        [&] { return keyboard(); }, 100ms, 10ms, [&](std::chrono::milliseconds d) {
          if (pauses++ >= c.pauses_allowed) return false;
          slept += d;
          return true;
        });
    EXPECT_EQ(w.held, c.held);
    EXPECT_EQ(w.waited, c.waited);
    EXPECT_EQ(slept, c.waited);
    EXPECT_EQ(keyboard.asked, c.probes);
    EXPECT_EQ(w.unknown.has_value(), c.readings.back() == broken);
  }
}

TEST(ModifierWait, NamesTheHeldKeysAsOneCombination) {
  EXPECT_EQ(modifier_names({"Control_L", "Super_L"}), "Control_L+Super_L");
  EXPECT_EQ(modifier_names({"Alt_L"}), "Alt_L");
  EXPECT_EQ(modifier_names({}), "");
}

}  // namespace
}  // namespace orlisk
