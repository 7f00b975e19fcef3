#include "app/overlay/overlay_window_shell.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/platform/ui_thread.h"
#include "app/shell/bridge.h"
#include "support/app_runner.h"
#include "support/command.h"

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

// An app whose overlay page may follow events.
shell::App overlay_app() {
  shell::App app = shell::App::create({.app_id = test::unique_app_id("overlay")});
  shell::AccessList acl;
  for (const char* cmd : {"core:event|listen", "core:event|unlisten"}) acl.allow(cmd, {"overlay"});
  app.set_access_list(std::move(acl));
  return app;
}

// On the 1280x800 screen of the test desktop at scale 1.0.
TEST(OverlayWindowTest, FollowsTheStatesAtTheBottomCentre) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under scripts/with-desktop)";
  shell::App app = overlay_app();
  int code = run_app_test(app, [](shell::App& a) {
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    overlay->emit_overlay_level(0.5f);
    EXPECT_FALSE(a.get_window("overlay"));  // a level never creates the window

    overlay->set_overlay_state(OverlayState::Active, 0.0f);
    std::optional<shell::Window> w = a.get_window("overlay");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->test_is_visible(), true);
    EXPECT_TRUE(wait_until([&] { return w->outer_size() == PhysicalSize{220, 78}; }));
    EXPECT_TRUE(wait_until([&] { return w->test_outer_position() == PhysicalPoint{530, 679}; }));

    overlay->set_overlay_state(OverlayState::Busy, 0.0f);
    EXPECT_TRUE(wait_until([&] { return w->outer_size() == PhysicalSize{250, 56}; }));
    EXPECT_TRUE(wait_until([&] { return w->test_outer_position() == PhysicalPoint{515, 701}; }));

    ASSERT_TRUE(test::wait_for_page(*w));
    ASSERT_TRUE(page_listening(*w));
    overlay->set_overlay_state(OverlayState::Recording, 0.0f);
    overlay->emit_overlay_level(0.25f);
    EXPECT_TRUE(wait_until([&] { return page_text(*w) == "\"indicator indicator--recording true\""; }))
        << page_text(*w);
    EXPECT_TRUE(wait_until([&] { return w->test_outer_position() == PhysicalPoint{540, 701}; }));
  });
  EXPECT_EQ(code, 0);
}

// The window's shape as xwininfo reports it: "WxH+X+Y".
std::string shape_extents(shell::Window& w) {
  Result<unsigned long> id = w.x11_id();
  if (!id || *id == 0) return "no window";
  std::optional<std::string> out =
      test::run_command("xwininfo -shape -id " + std::to_string(*id) + " | grep 'Window shape extents'");
  if (!out) return "xwininfo failed";
  std::size_t colon = out->find(':');
  std::string extents = colon == std::string::npos ? *out : out->substr(colon + 1);
  std::erase_if(extents, [](char c) { return c == ' ' || c == '\n'; });
  return extents;
}

bool hint_shown(shell::Window& w) {
  Result<std::string> r =
      w.test_eval("return document.getElementById('indicator').classList.contains('hint-visible');");
  return r && *r == "true";
}

// Moves the pointer to (x, y) as a mouse does: a warp does not count as
// motion for the hover tracker, so a one-pixel step through XTest follows.
void move_pointer(int x, int y) {
  ASSERT_TRUE(test::run_command("xdotool mousemove " + std::to_string(x - 1) + " " +
                                std::to_string(y) + " mousemove_relative 1 0"));
}

// The test desktop has no compositing manager, so the window is cut to the
// pill (its see-through rest would show black); the hover tracker hears the
// mouse move over the pill and away again, and the hint's area comes and
// goes with it.
TEST(OverlayWindowTest, WithoutCompositingTheWindowIsCutToThePillAndItsHint) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under scripts/with-desktop)";
  shell::App app = overlay_app();
  int code = run_app_test(app, [](shell::App& a) {
    if (run_on_ui<bool>([] { return gdk_screen_is_composited(gdk_screen_get_default()) != FALSE; })
            .value_or(false)) {
      GTEST_SKIP() << "the screen is composited";
    }
    move_pointer(100, 100);
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    overlay->set_overlay_state(OverlayState::Active, 0.0f);
    std::optional<shell::Window> w = a.get_window("overlay");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_until([&] { return w->test_outer_position() == PhysicalPoint{530, 679}; }));
    ASSERT_TRUE(test::wait_for_page(*w));
    ASSERT_TRUE(page_listening(*w));
    EXPECT_TRUE(wait_until([&] { return shape_extents(*w) == "64x6+78+58"; })) << shape_extents(*w);

    move_pointer(640, 740);  // over the resting pill
    EXPECT_TRUE(wait_until([&] { return hint_shown(*w); }));
    EXPECT_TRUE(wait_until([&] { return shape_extents(*w) == "190x46+15+18"; })) << shape_extents(*w);

    move_pointer(640, 400);
    EXPECT_TRUE(wait_until([&] { return !hint_shown(*w); }));
    EXPECT_TRUE(wait_until([&] { return shape_extents(*w) == "64x6+78+58"; })) << shape_extents(*w);

    overlay->set_overlay_state(OverlayState::Recording, 0.0f);
    EXPECT_TRUE(wait_until([&] { return shape_extents(*w) == "168x30+16+12"; })) << shape_extents(*w);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk
