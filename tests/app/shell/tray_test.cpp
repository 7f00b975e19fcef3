/*
 * Drives a tray icon through its whole life on the UI thread: its labels, a relabelling, clicks
 * through the menu model and the icon file that exists as long as the tray does. The clicks land
 * in a list the menu callback fills.
 */
#include "app/shell/tray.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/ui_thread.h"
#include "app/shell/app.h"
#include "app/shell/assets.h"
#include "support/app_runner.h"

namespace orlisk::shell {
namespace {

TEST(Tray, MenuItemsRelabelAndClicksThroughTheMenuModel) {
  App app = App::create({.app_id = test::unique_app_id("tray")});
  std::vector<std::string> chosen;  // UI thread only
  int code = test::run_app_test(app, [&](App&) {
    std::filesystem::path icon;
    // The whole check is one UI-thread task, so a failed ASSERT inside leaves only this lambda.
    bool ok = run_on_ui_void([&] {
      auto tray = Tray::create({.id = "main",
                                .tooltip = "Орлиск",
                                .icon_png = *asset_bytes("/orlisk-icon.png"),
                                .items = {{"settings", "Настройки"},
                                          {"history", "История"},
                                          {"pause", "Пауза"},
                                          {},
                                          {"quit", "Выход"}},
                                .activate_item = "settings",
                                .on_menu = [&](const std::string& id) { chosen.push_back(id); }});
      ASSERT_TRUE(tray.has_value()) << tray.error().message;
      Tray& t = **tray;
      // The `{}` entry has an empty label but keeps its place, so "pause" is at index 2 and "quit"
      // at 4.
      EXPECT_EQ(t.test_labels(),
                (std::vector<std::string>{"Настройки", "История", "Пауза", "", "Выход"}));
      EXPECT_EQ(t.test_click_target(), "settings");
      ASSERT_TRUE(t.set_item_label("pause", "✓ Пауза"));
      EXPECT_EQ(t.test_labels()[2], "✓ Пауза");
      EXPECT_EQ(t.set_item_label("nope", "x").error().message, "tray: no menu item nope");
      for (const char* id : {"pause", "history", "quit"}) ASSERT_TRUE(t.test_activate(id));
      // The callback has run by the time test_activate returns, so no wait is needed.
      EXPECT_EQ(chosen, (std::vector<std::string>{"pause", "history", "quit"}));
      // The image the indicator host reads, gone with the tray.
      icon = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) /
             ("orlisk-main-" + std::to_string(getpid()) + ".png");
      EXPECT_TRUE(std::filesystem::exists(icon));
      // Destroys the tray, so `t` must not be used from here on.
      tray->reset();
      EXPECT_FALSE(std::filesystem::exists(icon));
    });
    EXPECT_TRUE(ok);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk::shell
