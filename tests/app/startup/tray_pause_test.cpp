// The tray menu and pause under Xvfb: the real indicator menu, a real
// settings file, the pages told through "paused-changed".
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <thread>

#include "app/commands/pause.h"
#include "app/db/db.h"
#include "app/dictation/pause_flag.h"
#include "app/platform/ui_thread.h"
#include "app/program/command_lane.h"
#include "app/program/program.h"
#include "app/shell/tray.h"
#include "app/startup/exit_handler.h"
#include "app/startup/permissions.h"
#include "app/startup/tray_menu.h"
#include "app/startup/windows.h"
#include "app/state/app_state.h"
#include "core/settings_file.h"
#include "support/app_runner.h"
#include "support/dialog_probe.h"
#include "support/log_capture.h"
#include "support/program_rig.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using test::eval_page;
using test::wait_for_page;
using test::wait_until;

struct Rig : test::ProgramRig {
  Rig() : ProgramRig("tray") { app.on_exit_requested(exit_handler(program)); }
  bool paused_setting() { return program->state->settings().paused; }
  std::string pause_label() {
    std::string label;
    run_on_ui_void([&] { label = program->tray->test_labels().at(2); });
    return label;
  }
  void choose(const char* item) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(program->tray->test_activate(item)); }));
  }
  // Chooses Пауза and waits until its change has landed: the item queues it
  // on the command worker, and the label follows the setting.
  void choose_pause(bool paused) {
    choose("pause");
    ASSERT_TRUE(wait_until([&] { return paused_setting() == paused; }));
    ASSERT_TRUE(wait_until([&] { return pause_label() == (paused ? kPausedLabel : kPauseLabel); }));
  }
};

TEST(Tray, MenuPauseTwiceAndTheSettingsWindow) {
  Rig rig;
  test::LogCapture log("info");
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
    std::vector<std::string> labels;
    run_on_ui_void([&] { labels = rig.program->tray->test_labels(); });
    EXPECT_EQ(labels, (std::vector<std::string>{"Настройки", "История", "Пауза", "", "Выход"}));
    std::string target;
    run_on_ui_void([&] { target = rig.program->tray->test_click_target(); });
    EXPECT_EQ(target, "settings");

    rig.choose("settings");
    auto settings = a.get_window("settings");
    ASSERT_TRUE(settings);
    ASSERT_TRUE(wait_for_page(*settings));
    eval_page(*settings,
         "window.__p = []; await orlisk.listen('paused-changed', e => window.__p.push(e.payload));"
         "return true;");

    rig.choose_pause(true);
    EXPECT_TRUE(rig.paused_setting());
    EXPECT_TRUE(rig.program->pause->get());
    EXPECT_EQ(rig.pause_label(), "✓ Пауза");
    rig.choose_pause(false);
    EXPECT_FALSE(rig.paused_setting());
    EXPECT_FALSE(rig.program->pause->get());
    EXPECT_EQ(rig.pause_label(), "Пауза");
    ASSERT_TRUE(wait_until([&] { return eval_page(*settings, "return window.__p;").size() == 2; }));
    EXPECT_EQ(eval_page(*settings, "return window.__p;"), nlohmann::json::array({true, false}));
    auto saved = load_config_from(rig.file);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->paused);
    EXPECT_EQ(log.matching("dictation pause toggled paused=true").size(), 1u);
    EXPECT_EQ(log.matching("dictation pause toggled paused=false").size(), 1u);

    // Closing the last window is refused: the program stays in the tray.
    ASSERT_TRUE(settings->close());
    ASSERT_TRUE(wait_until([&] { return !a.get_window("settings"); }));
    EXPECT_TRUE(wait_until([&] { return log.matching("exit requested code=None").size() == 1; }));

    rig.choose("quit");  // the app exits with 0; the runner returns
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(log.matching("exit requested code=Some(0)").size(), 1u);
}

// The app's hooks do not keep the program alive: once the tray's quit has
// ended the loop and the rig lets go of its program, the program, its state
// and its store are gone, after a page has sent it a command.
TEST(Tray, QuitLetsTheProgramAndItsStoreGo) {
  Rig rig;
  std::weak_ptr<Program> program = rig.program;
  std::weak_ptr<AppState> state = rig.program->state;
  std::weak_ptr<Db> store = rig.program->state->db;
  int code = test::run_app_test(rig.app, [&](shell::App& a) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
    rig.choose("settings");
    auto settings = a.get_window("settings");
    ASSERT_TRUE(settings);
    ASSERT_TRUE(wait_for_page(*settings));
    EXPECT_EQ(eval_page(*settings, "return (await orlisk.invoke('set_paused', {paused: true})) "
                                   "=== null;"),
              true);
    ASSERT_TRUE(settings->close());
    ASSERT_TRUE(wait_until([&] { return !a.get_window("settings"); }));
    rig.choose("quit");
  });
  EXPECT_EQ(code, 0);
  rig.program->command_lane->close();
  rig.program.reset();
  EXPECT_TRUE(program.expired());
  EXPECT_TRUE(state.expired());
  EXPECT_TRUE(store.expired());
}

// Pausing is how a user stops the microphone: with config.json unwritable
// the tray's item still pauses and resumes, and a box that does not wait
// says the choice will not survive a restart.
TEST(Tray, AFailedSaveStillTakesEffectAndSaysSo) {
  Rig rig;
  test::LogCapture log("info");
  test::run_app_test(rig.app, [&](shell::App&) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
    rig.save_fails = true;
    struct Step {
      bool paused;
      const char* label;
      const char* text;
    };
    const Step steps[] = {
        {true, "✓ Пауза",
         "Диктовка приостановлена, но сохранить этот выбор не удалось:\n"
         "failed to read config: Permission denied\n\n"
         "После перезапуска программы диктовка снова будет включена."},
        {false, "Пауза",
         "Диктовка возобновлена, но сохранить этот выбор не удалось:\n"
         "failed to read config: Permission denied\n\n"
         "После перезапуска программы диктовка снова будет на паузе."},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.paused);
      rig.choose_pause(step.paused);
      EXPECT_EQ(rig.paused_setting(), step.paused);
      EXPECT_EQ(rig.program->pause->get(), step.paused);
      EXPECT_EQ(rig.pause_label(), step.label);
      std::optional<test::ShownDialog> box;
      ASSERT_TRUE(wait_until([&] { return (box = test::shown_dialog()).has_value(); }));
      EXPECT_EQ(box->title, "Орлиск — пауза не сохранена");
      EXPECT_EQ(box->text, step.text);
      EXPECT_FALSE(box->grabs_input);
      ASSERT_TRUE(test::answer_dialog(test::DialogAction::Yes));
      ASSERT_TRUE(wait_until([&] { return !test::shown_dialog(); }));
    }
    EXPECT_EQ(log.matching("failed to save paused state error=failed to read config: Permission "
                           "denied").size(),
              2u);
    EXPECT_EQ(log.matching("dictation pause toggled paused=true").size(), 1u);
    EXPECT_EQ(log.matching("dictation pause toggled paused=false").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(rig.file));
  });
}

// set_paused (command worker) and the tray's item (UI thread) publish the
// flag in the order of their commits, whichever wins: the tray never says
// paused while the hotkey records, or the reverse. Both are started
// together, round after round; afterwards the setting, the flag and the
// label always agree.
TEST(SetPaused, RacingTheTraysItemTheThreeHoldersAgreeEveryRound) {
  Rig rig;
  rig.program->save = [](const AppConfig&) -> Status { return {}; };  // the race is in memory
  test::run_app_test(rig.app, [&](shell::App&) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
    constexpr int kRounds = 2000;
    int disagreements = 0;
    for (int round = 0; round < kRounds; ++round) {
      const bool wanted = round % 3 != 0;
      std::latch start(2);
      ASSERT_TRUE(post_to_ui([&] {
        start.arrive_and_wait();
        toggle_pause_from_tray(*rig.program);
      }));
      std::thread page([&] {
        start.arrive_and_wait();
        ASSERT_TRUE(set_paused(*rig.program, wanted));
      });
      page.join();
      // Behind the item and every label refresh posted so far.
      ASSERT_TRUE(run_on_ui_void([] {}));
      const bool setting = rig.paused_setting();
      const bool flag = rig.program->pause->get();
      const bool label = rig.pause_label() == kPausedLabel;
      if (setting != flag || setting != label) {
        ++disagreements;
        ADD_FAILURE() << "round " << round << ": setting " << setting << ", flag " << flag
                      << ", label " << label;
      }
    }
    EXPECT_EQ(disagreements, 0);
    // The rig's program outlives the loop; an indicator relabelled this often
    // must not outlive it too (the next app in this process would trip
    // over it).
    ASSERT_TRUE(run_on_ui_void([&] { rig.program->tray.reset(); }));
  });
}

TEST(SetPaused, FromAPageWithItsArgumentErrorsAndASaveFailure) {
  Rig rig;
  test::run_app_test(rig.app, [&](shell::App& a) {
    ASSERT_TRUE(run_on_ui_void([&] { ASSERT_TRUE(build_tray(*rig.program)); }));
    run_on_ui_void([&] { show_window(a, "settings", "/settings"); });
    auto w = a.get_window("settings");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w));
    auto call = [&](const std::string& args) {
      return eval_page(*w, "try { return {ok: await orlisk.invoke('set_paused', " + args +
                          ")}; } catch (e) { return {err: e}; }");
    };
    struct Case {
      const char* args;
      const char* error;
    };
    const Case bad[] = {
        {"{}", "invalid args `paused` for command `set_paused`: command set_paused missing "
               "required key paused"},
        {"{paused: 'yes'}", "invalid args `paused` for command `set_paused`: invalid type: "
                            "string \"yes\", expected a boolean"},
        {"{paused: null}", "invalid args `paused` for command `set_paused`: invalid type: null, "
                           "expected a boolean"},
    };
    for (const auto& c : bad) {
      SCOPED_TRACE(c.args);
      EXPECT_EQ(call(c.args), (nlohmann::json{{"err", c.error}}));
    }
    EXPECT_FALSE(rig.paused_setting());

    EXPECT_EQ(call("{paused: true}"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_TRUE(rig.paused_setting());
    EXPECT_TRUE(rig.program->pause->get());
    EXPECT_EQ(rig.pause_label(), "✓ Пауза");
    // The same value again still writes the file.
    std::filesystem::remove(rig.file);
    EXPECT_EQ(call("{paused: true}"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_TRUE(std::filesystem::exists(rig.file));

    rig.save_fails = true;
    EXPECT_EQ(call("{paused: false}"),
              (nlohmann::json{{"err", "failed to read config: Permission denied"}}));
    EXPECT_TRUE(rig.paused_setting());
    EXPECT_TRUE(rig.program->pause->get());
    EXPECT_EQ(rig.pause_label(), "✓ Пауза");
  });
}

}  // namespace
}  // namespace orlisk
