// One click on a settings switch followed at once by the tray's Quit (or
// SIGTERM) never hangs the program: a save does not hold AppState while it
// waits for the UI thread (to relabel the overlay), since the UI thread,
// running the tray's item, waits for AppState. Here the save is held long
// on purpose and the tray's item (or the signal) comes in meanwhile:
// nothing hangs and both take effect.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <thread>

#include "app/commands/pause.h"
#include "app/commands/settings_commands.h"
#include "app/dictation/pause_flag.h"
#include "app/inject/injection_gate.h"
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
#include "support/log_capture.h"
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

// The save (rewrite_min_words 9) answered, and the file holds it and, when
// the tray's item was Pause, the pause too.
void expect_both_kept(const test::ProgramRig& rig, std::future<shell::CommandResult>& replied,
                      bool paused) {
  ASSERT_EQ(replied.wait_for(30s), std::future_status::ready);
  shell::CommandResult r = replied.get();
  EXPECT_TRUE(r.has_value()) << r.error();
  Result<AppConfig> saved = load_config_from(rig.file);
  ASSERT_TRUE(saved) << saved.error().chain();
  EXPECT_EQ(saved->rewrite_min_words, 9);
  EXPECT_EQ(saved->paused, paused);
}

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
        // The pause went in behind the save, on the command worker.
        ASSERT_TRUE(test::wait_until([&] { return rig.program->state->settings().paused; }));
        std::promise<void> item_done;  // behind the item's task there
        ASSERT_TRUE(rig.program->command_lane->post([&item_done] { item_done.set_value(); }));
        item_done.get_future().wait();
        EXPECT_TRUE(rig.program->pause->get());
      } else {
        // The quit ends the loop; the runner's own exit then does nothing.
        ASSERT_TRUE(test::wait_until([&] { return !ui_loop_running(); }));
      }
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(replied.wait_for(0s), std::future_status::ready);
    expect_both_kept(rig, replied, c.interrupt == Interrupt::kPauseItem);
    EXPECT_EQ(rig.program->state->settings().rewrite_min_words, 9);
  }
}

// Whether the UI thread answers `probe` while something is held (a save, a
// paste): asked from a thread of its own, given a few seconds, so a UI
// thread that waits for the holder fails the test instead of hanging it.
// The holder is let go by `release` in any case, before the answer is
// waited for to the end.
bool ui_answers_while_held(std::move_only_function<void()> probe,
                           const std::function<void()>& release) {
  auto asked = std::async(std::launch::async,
                          [probe = std::move(probe)]() mutable { return run_on_ui_void(std::move(probe)); });
  const bool in_time = asked.wait_for(5s) == std::future_status::ready;
  release();
  const bool ran = asked.get();
  return in_time && ran;
}

enum class Holder { kSave, kPaste };

// The UI thread never waits on the disk, the keyboard hook's thread or a
// running paste: the tray's Pause is committed (config.json written with
// fsync and rename) on the command worker, and the tray's Quit waits on a
// thread of its own. While a save or a paste is held as long as the test
// likes, the tray and the overlay still answer, and once it is let go the
// item takes effect.
TEST(SaveVersusTray, TheTrayAndTheOverlayAnswerWhileATrayItemWaits) {
  struct Case {
    const char* name;
    const char* item;
    Holder holder;
  };
  const Case cases[] = {
      {"Pause during a save", "pause", Holder::kSave},
      {"Quit during a save", "quit", Holder::kSave},
      {"Quit during a paste", "quit", Holder::kPaste},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProgramRig rig("tray-answers");
    test::EnvVar config_home("XDG_CONFIG_HOME", rig.dir.path().string());
    rig.app.on_exit_requested(exit_handler(rig.program));
    rig.program->overlay = OverlayController::create(make_shell_overlay_host(rig.app));
    std::latch saving(1);
    std::promise<void> let_go;
    std::shared_future<void> let_go_seen = let_go.get_future().share();
    if (c.holder == Holder::kSave) {
      rig.program->save = [&rig, &saving, let_go_seen](const AppConfig& config) -> Status {
        saving.count_down();
        let_go_seen.wait();  // a disk as slow as the test wants
        return save_config_to(rig.file, config);
      };
    }
    std::optional<InjectionScope> paste;
    std::future<shell::CommandResult> replied;
    test::LogCapture log("info");
    HangWatch watch(c.name);
    int code = test::run_app_test(rig.app, [&](shell::App&) {
      ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
      if (c.holder == Holder::kSave) {
        ConfigPatch patch;
        patch.rewrite_min_words = 9;
        auto reply = std::make_shared<std::promise<shell::CommandResult>>();
        replied = reply->get_future();
        ASSERT_TRUE(rig.program->command_lane->post(
            [&rig, reply, patch] { reply->set_value(save_settings(*rig.program, patch)); }));
        saving.wait();
      } else {
        std::optional<InjectionScope> entered = InjectionScope::enter();
        ASSERT_TRUE(entered.has_value());
        paste.emplace(std::move(*entered));  // a paste between its key presses
      }
      ASSERT_TRUE(post_to_ui([&rig, item = c.item] { (void)rig.program->tray->test_activate(item); }));
      // Behind the item on the UI thread: the tray's labels and the overlay.
      EXPECT_TRUE(ui_answers_while_held(
          [&rig] {
            EXPECT_EQ(rig.program->tray->test_labels().size(), 5u);
            rig.program->overlay->set_overlay_state(OverlayState::Recording, 0.5f);
          },
          [&] {
            let_go.set_value();
            paste.reset();
          }));
      if (std::string_view(c.item) == "pause") {
        ASSERT_TRUE(test::wait_until([&] {
          std::optional<std::string> label =
              run_on_ui<std::string>([&rig] { return rig.program->tray->test_labels().at(2); });
          return label == kPausedLabel;
        }));
        EXPECT_TRUE(rig.program->state->settings().paused);
        EXPECT_TRUE(rig.program->pause->get());
      } else {
        ASSERT_TRUE(test::wait_until([&] { return !ui_loop_running(); }));
      }
    });
    EXPECT_EQ(code, 0);
    if (c.holder == Holder::kSave) expect_both_kept(rig, replied, std::string_view(c.item) == "pause");
    // The paste was let go while the quit waited for it, not after it gave up.
    EXPECT_TRUE(log.matching("key injection still running at quit").empty());
    test_reopen_injection_gate();
  }
}

}  // namespace
}  // namespace orlisk
