// The windows of the shell under Xvfb: built from the label, brought back
// with "navigate" to that window alone, rebuilt fresh after closing.
#include "app/startup/windows.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/startup/permissions.h"
#include "support/app_runner.h"

namespace orlisk {
namespace {

using test::eval_page;
using test::on_ui;
using test::wait_for_page;
using test::wait_until;

// Checks the table window_spec keeps by label. A label it does not know, here "other", gets the
// bare program title and the same sizes as settings and history; onboarding alone has its own
// sizes and cannot be resized.
TEST(WindowSpec, TitlesAndSizesByLabel) {
  struct Case {
    const char* label;
    const char* title;
    double w, h, min_w, min_h;
    bool resizable;
  };
  const Case cases[] = {
      {"settings", "Орлиск — Настройки", 900, 600, 640, 480, true},
      {"history", "Орлиск — История", 900, 600, 640, 480, true},
      {"onboarding", "Орлиск — Добро пожаловать", 520, 680, 480, 620, false},
      {"other", "Орлиск", 900, 600, 640, 480, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WindowSpec s = window_spec(c.label);
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.inner_size.width, c.w);
    EXPECT_EQ(s.inner_size.height, c.h);
    EXPECT_EQ(s.min_inner_size.width, c.min_w);
    EXPECT_EQ(s.min_inner_size.height, c.min_h);
    EXPECT_EQ(s.resizable, c.resizable);
  }
}

TEST(Windows, ShowBuildsThenBringsBackWithNavigateToThatWindowOnly) {
  shell::App app = shell::App::create({.app_id = test::unique_app_id("windows")});
  app.set_access_list(build_access_list());
  int code = test::run_app_test(app, [](shell::App& a) {
    // show_window runs on the UI thread, and on_ui returns once it is done, so the lookup by label
    // right after it already finds the window.
    on_ui([&] { show_window(a, "settings", "/settings"); });
    auto settings = a.get_window("settings");
    ASSERT_TRUE(settings);
    ASSERT_TRUE(wait_for_page(*settings));
    EXPECT_EQ(settings->test_is_visible(), true);
    auto size = settings->inner_size();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 900);
    EXPECT_EQ(size->height, 600);
    // The route becomes the page's hash: "/settings" is read back as "#/settings".
    EXPECT_EQ(eval_page(*settings, "return location.hash;"), "#/settings");

    on_ui([&] { show_window(a, "history", "/history"); });
    auto history = a.get_window("history");
    ASSERT_TRUE(history);
    ASSERT_TRUE(wait_for_page(*history));
    // Each page collects the payloads it receives. The await matters: the listener is registered
    // before the script returns, so the next show_window cannot send its event too early to be
    // counted.
    const char* follow =
        "window.__nav = []; await orlisk.listen('navigate', e => window.__nav.push(e.payload));"
        "return true;";
    eval_page(*settings, follow);
    eval_page(*history, follow);

    // Asking for the open history window again: navigate to it alone.
    on_ui([&] { show_window(a, "history", "/history"); });
    // The event reaches the page some time after show_window returns, so poll for it. Settings is
    // read only afterwards, when its empty list shows that the event was not sent to both windows.
    ASSERT_TRUE(wait_until([&] { return eval_page(*history, "return window.__nav;").size() == 1; }));
    EXPECT_EQ(eval_page(*history, "return window.__nav;"), nlohmann::json::array({"/history"}));
    EXPECT_EQ(eval_page(*settings, "return window.__nav;"), nlohmann::json::array());

    // Closed, then asked for again: a fresh page at its route.
    eval_page(*history, "location.hash = '#/elsewhere'; return true;");
    ASSERT_TRUE(history->close());
    // Wait until the label is free. Asked for earlier, show_window could still find the old window
    // and navigate it instead of building a new one.
    ASSERT_TRUE(wait_until([&] { return !a.get_window("history"); }));
    // A second launch with arguments falls between the close and the reopening; history must still
    // open at its own route.
    on_ui([&] { on_second_instance(a, {"--extra", "args"}, "/tmp"); });
    on_ui([&] { show_window(a, "history", "/history"); });
    auto again = a.get_window("history");
    ASSERT_TRUE(again);
    ASSERT_TRUE(wait_for_page(*again));
    // The old page was left at "#/elsewhere", so "#/history" can only come from a newly loaded
    // page.
    EXPECT_EQ(eval_page(*again, "return location.hash;"), "#/history");
  });
  EXPECT_EQ(code, 0);
}

TEST(Windows, OnboardingIsNotResizableBelowItsMinimum) {
  shell::App app = shell::App::create({.app_id = test::unique_app_id("windows")});
  app.set_access_list(build_access_list());
  test::run_app_test(app, [](shell::App& a) {
    std::optional<Result<shell::Window>> built;
    on_ui([&] { built = build_window(a, "onboarding", "/onboarding"); });
    // Two checks: the optional shows that the lambda ran, the Result inside it that the window was
    // built.
    ASSERT_TRUE(built && *built);
    // build_window leaves showing to the caller.
    EXPECT_EQ((*built)->test_is_visible(), false);
    ASSERT_TRUE((*built)->show());
    auto size = (*built)->inner_size();
    ASSERT_TRUE(size);
    // A fixed-size window must open at its full 520x680, not shrink to the 480x620 minimum.
    EXPECT_EQ(size->width, 520);
    EXPECT_EQ(size->height, 680);
    // The same label again is the framework's error.
    on_ui([&] { EXPECT_FALSE(build_window(a, "onboarding", "/onboarding")); });
  });
}

}  // namespace
}  // namespace orlisk
