// Set-up in-process under the test desktop: the order of its steps and its
// fallbacks, with a keyboard hook that cannot be installed (another one
// already holds the process's hook cell).
#include "app/startup/setup.h"

#include <gtest/gtest.h>

#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/hotkey/hotkey_hook.h"
#include "app/overlay/overlay_controller.h"
#include "app/overlay/overlay_window_shell.h"
#include "app/platform/ui_thread.h"
#include "app/shell/autostart.h"
#include "app/shell/tray.h"
#include "app/startup/exit_handler.h"
#include "app/startup/permissions.h"
#include "app/startup/tray_menu.h"
#include "app/state/app_state.h"
#include "app/stt/router/new_router.h"
#include "core/settings_file.h"
#include "support/app_runner.h"
#include "support/env_var.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using test::wait_until;

TEST(Setup, WithoutAKeyboardHookEverythingElseStillComesUp) {
  test::TempDir home;
  test::EnvVar config_home("XDG_CONFIG_HOME", (home.path() / "config").string());
  test::EnvVar appdata("APPDATA", home.path().string());
  test::LogCapture log("info");
  // The process's one hook is taken, so the engine cannot start.
  auto taken = install_hotkey_hook(std::make_shared<HotkeyQueue>(), default_hotkey_config().binding);
  ASSERT_TRUE(taken) << taken.error().chain();

  shell::App app = shell::App::create({.app_id = test::unique_app_id("setup")});
  app.set_access_list(build_access_list());
  auto program = std::make_shared<Program>(app);
  AppConfig config = default_config();
  config.autostart = true;
  auto db = Db::open_in_memory();
  ASSERT_TRUE(db);
  auto router = new_router(config.stt, std::nullopt, config.cloud_model);
  program->state = std::make_shared<AppState>(config, *db, router, true);
  program->pause = std::make_shared<PauseFlag>(false);
  program->overlay = OverlayController::create(make_shell_overlay_host(app));
  program->save = [&](const AppConfig& c) { return save_config_to(home.path() / "config.json", c); };
  app.on_exit_requested(exit_handler(program));  // the tray goes with the loop

  int code = test::run_app_test(app, [&](shell::App& a) {
    Status result = fail("not run");
    ASSERT_TRUE(run_on_ui_void(
        [&] { result = setup_app(program, std::string("Не удалось открыть базу данных:\nx"), router); }));
    EXPECT_TRUE(result) << result.error().chain();
    EXPECT_EQ(log.matching("failed to start dictation service error=hotkey hook already "
                           "initialized").size(),
              1u);
    EXPECT_FALSE(program->state->has_dictation());
    // The tray, the overlay, the onboarding window, the autostart entry and
    // the database box are all there.
    bool tray = false;
    run_on_ui_void([&] { tray = program->tray != nullptr; });
    EXPECT_TRUE(tray);
    EXPECT_TRUE(a.get_window("overlay"));
    auto onboarding = a.get_window("onboarding");
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(wait_until([&] { return onboarding->test_is_visible().value_or(false); }));
    EXPECT_EQ(shell::autostart_enabled("Orlisk").value_or(false), true);
    EXPECT_FALSE(a.get_window("settings"));
  });
  EXPECT_EQ(code, 0);
  (*taken)->shutdown();
}

}  // namespace
}  // namespace orlisk
