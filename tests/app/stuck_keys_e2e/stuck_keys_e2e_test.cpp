// Keys left held down by the real program, end to end on the test desktop:
// a dictation (the hotkey held with physical-looking key events, speech
// played into the virtual microphone, a stand-in for the cloud on
// 127.0.0.1) reaches its paste, and the program is ended while that paste
// holds Control and has not yet pressed V. The program is the one that
// ships, built so that its paste holds Control for as long as the test
// needs (tests/programs/orlisk_with_slow_paste.cpp); a quit ends the hold.
// Afterwards no key may be down in the X server and the focused window must
// have got nothing stray.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/platform/x11/x11_key_sender.h"
#include "core/config.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/fake_keyboard.h"
#include "support/held_keys.h"
#include "support/http_server.h"
#include "support/process.h"
#include "support/program_home.h"
#include "support/speech_file.h"
#include "support/target_window.h"
#include "support/temp_dir.h"
#include "support/text_files.h"
#include "support/tray_menu_client.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::wait_until;

const std::string kSpoken = "проверка связи";
const std::string kPasted = "Проверка связи.";

class StuckKeysE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = test::speech_desktop_missing()) GTEST_SKIP() << *why;
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    ctrl_ = test::keycode_of("Control_L");
    ASSERT_EQ(test::held_keycodes(), std::vector<unsigned>{}) << "a key is down before the test";
    speech_ = appdata_.path() / "speech.wav";
    ASSERT_TRUE(test::speak_to_file(speech_, kSpoken));
    AppConfig config = test::cloud_first_settings(cloud_.url(""));
    config.rewrite_enabled = false;
    ASSERT_TRUE(test::save_settings_in(appdata_.path(), config));
  }

  // Whatever a failed test left down would spoil the tests after it.
  void TearDown() override { (void)release_keys_held_by_xtest(); }

  // Starts the program; with hold_control its pastes hold Control until
  // it quits (or a minute passes). Returns once its hotkey hook is in.
  std::unique_ptr<test::Process> start(bool hold_control) {
    std::map<std::string, std::string> env{{"STT_PROXY_TOKEN", "e2e-token"}};
    if (hold_control) env["ORLISK_TEST_CONTROL_HOLD_MS"] = "60000";
    return test::start_listening(ORLISK_BINARY_DIR "/orlisk_with_slow_paste", appdata_.path(),
                                 std::move(env));
  }

  std::string log_text() { return test::read_logs(test::logs_in(appdata_.path())); }
  bool logged(const std::string& needle) { return log_text().find(needle) != std::string::npos; }

  // Dictates into the focused window and, once the paste holds Control,
  // ends the program with `end`; returns its exit code (none when it has
  // not ended within 20 s).
  std::optional<int> end_during_paste(test::TargetWindow& window, test::Process& program,
                                      const std::function<bool()>& end) {
    std::optional<int> code;
    window.run_worker([&] {
      EXPECT_TRUE(keyboard_.speak_holding_hotkey(speech_.string()));
      // The test's own keys are up by now: a Control down is the paste's.
      if (!wait_until([&] { return control_held(); })) return;
      if (end()) code = program.wait_for_exit(20s);
    });
    return code;
  }

  bool control_held() {
    const std::vector<unsigned> held = test::held_keycodes();
    return std::find(held.begin(), held.end(), ctrl_) != held.end();
  }

  test::TempDir appdata_;
  // Transcriptions are answered with the spoken text; other paths fail.
  test::TestHttpServer cloud_{test::transcription_answer(kSpoken)};
  test::FakeKeyboard keyboard_;
  unsigned ctrl_ = 0;
  fs::path speech_;
};

// The tray's Выход, and each terminating signal that runs the same quit
// (SIGHUP: the terminal that started the program closed; SIGQUIT: Ctrl+\),
// end the paste's hold: it presses no V, lets go of Control and types
// nothing instead.
TEST_F(StuckKeysE2E, QuitDuringAPasteLeavesNoKeyDownAndTypesNothing) {
  struct Case {
    const char* how;
    std::function<bool(test::Process&)> quit;
  };
  const Case cases[] = {
      {"SIGTERM", [](test::Process& p) { return p.signal(SIGTERM); }},
      {"SIGHUP", [](test::Process& p) { return p.signal(SIGHUP); }},
      {"SIGQUIT", [](test::Process& p) { return p.signal(SIGQUIT); }},
      {"the tray's Выход",
       [](test::Process&) {
         test::TrayMenu menu;
         return wait_until([&] { return menu.items().count("Выход") == 1; }) &&
                menu.click("Выход");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::size_t log_from = log_text().size();
    auto program = start(true);
    test::TargetWindow window;
    ASSERT_TRUE(window.focused()) << "the target window did not get the focus";
    EXPECT_EQ(end_during_paste(window, *program, [&] { return c.quit(*program); }), 0)
        << log_text();
    EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
    EXPECT_EQ(window.settled_text(), "");
    const std::string log = log_text().substr(log_from);
    EXPECT_NE(log.find("paste failed; falling back to unicode typing error=no keys are pressed "
                       "while the program quits"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("key injection still running at quit"), std::string::npos) << log;
  }
}

// Nothing can let go of the keys of a killed program but the next start:
// it releases them, and its hotkey and paste work as before.
TEST_F(StuckKeysE2E, KilledDuringAPasteTheNextStartLetsGoAndDictates) {
  auto program = start(true);
  {
    test::TargetWindow window;
    ASSERT_TRUE(window.focused()) << "the target window did not get the focus";
    EXPECT_EQ(end_during_paste(window, *program, [&] { return program->signal(SIGKILL); }),
              128 + SIGKILL)
        << log_text();
    EXPECT_TRUE(control_held()) << "the killed paste left no key down";
    EXPECT_EQ(window.settled_text(), "");
  }

  program = start(false);
  EXPECT_TRUE(logged("released keys left held by an earlier process count=1")) << log_text();
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  test::TargetWindow window;
  ASSERT_TRUE(window.focused()) << "the target window did not get the focus";
  window.run_worker([&] { EXPECT_TRUE(keyboard_.speak_holding_hotkey(speech_.string())); });
  window.spin_until([&] { return !window.text().empty(); }, 30s);
  EXPECT_EQ(window.settled_text(), kPasted) << log_text();
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
}

}  // namespace
}  // namespace orlisk
