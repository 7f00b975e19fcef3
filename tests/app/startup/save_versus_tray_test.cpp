// Regression: one click on a settings switch followed at once by the tray's
// Quit (or SIGTERM) could hang the program for good. The save held
// AppState while it waited for the UI thread to relabel the overlay, and
// the UI thread, running the tray's item, waited for AppState. Here the
// save is held long on purpose and the tray's item (or the signal) comes
// in meanwhile: nothing hangs and both take effect.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <thread>

#include "app/commands/settings_commands.h"
#include "app/dictation/pause_flag.h"
#include "app/overlay/overlay_controller.h"
#include "app/overlay/overlay_window_shell.h"
#include "app/platform/ui_thread.h"
#include "app/program/command_lane.h"
#include "app/shell/tray.h"
#include "app/startup/exit_handler.h"
#include "app/startup/tray_menu.h"
#include "app/state/app_state.h"
#include "core/settings_file.h"
#include "support/app_runner.h"
#include "support/env_var.h"
#include "support/program_rig.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// Ends the test program with a message when the app has not finished in
// time: a hang would otherwise only show as ctest's timeout.
class HangWatch {
 public:
  explicit HangWatch(const char* what) : what_(what), thread_([this] { watch(); }) {}
  ~HangWatch() {
    done_.set_value();
    thread_.join();
  }

 private:
  void watch() {
    if (done_future_.wait_for(60s) == std::future_status::ready) return;
    std::fprintf(stderr, "HANG: %s did not finish within 60 s\n", what_);
    std::abort();
  }
  const char* what_;
  std::promise<void> done_;
  std::future<void> done_future_ = done_.get_future();
  std::thread thread_;
};

enum class Interrupt { kQuitItem, kSigterm, kPauseItem };

struct Case {
  const char* name;
  Interrupt interrupt;
};

TEST(SaveVersusTray, ATrayItemDuringALongSaveHangsNothingAndBothTakeEffect) {
  const Case cases[] = {
      {"the tray's Quit", Interrupt::kQuitItem},
      {"SIGTERM", Interrupt::kSigterm},
      {"the tray's Pause", Interrupt::kPauseItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProgramRig rig("save-tray");
    test::EnvVar config_home("XDG_CONFIG_HOME", rig.dir.path().string());  // the autostart entry
    rig.app.on_exit_requested(exit_handler(rig.program));
    // The real overlay: relabelling it waits for the UI thread.
    rig.program->overlay = OverlayController::create(make_shell_overlay_host(rig.app));
    std::latch saving(1);
    rig.program->save = [&rig, &saving](const AppConfig& config) -> Status {
      saving.count_down();
      std::this_thread::sleep_for(300ms);  // a slow disk
      return save_config_to(rig.file, config);
    };
    std::promise<shell::CommandResult> reply;
    std::future<shell::CommandResult> replied = reply.get_future();
    HangWatch watch(c.name);
    int code = test::run_app_test(rig.app, [&](shell::App&) {
      ASSERT_TRUE(run_on_ui_void([&] {
        ASSERT_TRUE(build_tray(*rig.program));
        if (c.interrupt == Interrupt::kSigterm) install_quit_signals(rig.program);
      }));
      ConfigPatch patch;
      patch.rewrite_min_words = 9;
      ASSERT_TRUE(rig.program->command_lane->post(
          [&rig, &reply, patch] { reply.set_value(save_settings(*rig.program, patch)); }));
      saving.wait();
      switch (c.interrupt) {
        case Interrupt::kQuitItem:
          post_to_ui([&rig] { (void)rig.program->tray->test_activate("quit"); });
          break;
        case Interrupt::kSigterm:
          std::raise(SIGTERM);
          break;
        case Interrupt::kPauseItem:
          post_to_ui([&rig] { (void)rig.program->tray->test_activate("pause"); });
          break;
      }
      ASSERT_EQ(replied.wait_for(30s), std::future_status::ready);
      if (c.interrupt == Interrupt::kPauseItem) {
        // The pause went in behind the save.
        ASSERT_TRUE(test::wait_until([&] { return rig.program->state->settings().paused; }));
        ASSERT_TRUE(run_on_ui_void([] {}));  // the item's task has ended
        EXPECT_TRUE(rig.program->pause->get());
      } else {
        // The quit ends the loop; the runner's own exit then does nothing.
        ASSERT_TRUE(test::wait_until([&] { return !ui_loop_running(); }));
      }
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(replied.wait_for(0s), std::future_status::ready);
    shell::CommandResult r = replied.get();
    EXPECT_TRUE(r.has_value()) << r.error();
    Result<AppConfig> saved = load_config_from(rig.file);
    ASSERT_TRUE(saved) << saved.error().chain();
    EXPECT_EQ(saved->rewrite_min_words, 9);
    EXPECT_EQ(saved->paused, c.interrupt == Interrupt::kPauseItem);
    EXPECT_EQ(rig.program->state->settings().rewrite_min_words, 9);
  }
}

}  // namespace
}  // namespace orlisk
