#include "app/overlay/overlay_window_shell.h"

#include <gtest/gtest.h>

#include "app/shell/bridge.h"
#include "support/app_runner.h"

namespace orlisk {
namespace {

using test::run_app_test;
using test::wait_until;

// The state class of the indicator and whether its bars show a level.
std::string page_text(shell::Window& w) {
  Result<std::string> r = w.test_eval(
      "const hs = [...document.querySelectorAll('.spectrum-bar')].map(b => parseFloat(b.style.height));"
      "return document.getElementById('indicator').className + ' ' + (Math.max(...hs) > 4.5);");
  return r ? *r : r.error().chain();
}

bool page_listening(shell::Window& w) {
  return wait_until([&] {
    Result<std::string> r = w.test_eval("return 'listening' in document.documentElement.dataset;");
    return r && *r == "true";
  });
}

// On the 1280x800 screen of the test desktop at scale 1.0.
TEST(OverlayWindowTest, FollowsTheStatesAtTheBottomCentre) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under scripts/with-desktop)";
  shell::App app = shell::App::create({.app_id = test::unique_app_id("overlay")});
  shell::AccessList acl;
  for (const char* cmd : {"core:event|listen", "core:event|unlisten"}) acl.allow(cmd, {"overlay"});
  app.set_access_list(std::move(acl));
  int code = run_app_test(app, [](shell::App& a) {
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    overlay->emit_overlay_level(0.5f);
    EXPECT_FALSE(a.get_window("overlay"));  // a level never creates the window

    overlay->set_overlay_state(OverlayState::Active, 0.0f);
    std::optional<shell::Window> w = a.get_window("overlay");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->is_visible(), true);
    EXPECT_TRUE(wait_until([&] { return w->outer_size() == shell::PhysicalSize{220, 78}; }));
    EXPECT_TRUE(wait_until([&] { return w->outer_position() == shell::PhysicalPosition{530, 679}; }));

    overlay->set_overlay_state(OverlayState::Busy, 0.0f);
    EXPECT_TRUE(wait_until([&] { return w->outer_size() == shell::PhysicalSize{250, 56}; }));
    EXPECT_TRUE(wait_until([&] { return w->outer_position() == shell::PhysicalPosition{515, 701}; }));

    ASSERT_TRUE(test::wait_for_page(*w));
    ASSERT_TRUE(page_listening(*w));
    overlay->set_overlay_state(OverlayState::Recording, 0.0f);
    overlay->emit_overlay_level(0.25f);
    EXPECT_TRUE(wait_until([&] { return page_text(*w) == "\"indicator indicator--recording true\""; }))
        << page_text(*w);
    EXPECT_TRUE(wait_until([&] { return w->outer_position() == shell::PhysicalPosition{540, 701}; }));
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk
