// The real program on the test desktop: a setting changed in the settings
// window, with the pointer as a user would (the points are those of the
// window's fixed layout), reaches config.json and the next
// dictation. The cloud is a stand-in on 127.0.0.1 that answers every
// recording with "Ну, это тест", as a recogniser writes it; the filler "Ну,"
// is removed while the clean-up switch is on and kept once it has been
// switched off. The personal token comes from the environment, or from a
// credential store of the test's own that the test replaces while the
// program runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/fake_keyboard.h"
#include "support/http_server.h"
#include "support/local_secret_service.h"
#include "support/process.h"
#include "support/program_home.h"
#include "support/speech_file.h"
#include "support/target_window.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::wait_until;

// The id of the visible window with exactly this title; "" when none.
std::string window_id(const std::string& title) {
  auto out = test::run_command("xdotool search --onlyvisible --name " +
                               test::shell_quote("^" + title + "$"));
  if (!out || out->empty()) return "";
  return out->substr(0, out->find('\n'));
}

// Transcriptions answered with one text; other paths fail.
class CloudStandIn {
 public:
  std::string base_url() const { return server_.url(""); }
  int requests() const { return static_cast<int>(server_.requests().size()); }
  // The Authorization header of the last request.
  std::string authorization() const {
    const std::vector<test::HttpRequest> all = server_.requests();
    return all.empty() ? "" : all.back().header("Authorization");
  }

 private:
  test::TestHttpServer server_{test::transcription_answer("Ну, это тест")};
};

class SettingsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = test::speech_desktop_missing({"xdotool"})) GTEST_SKIP() << *why;
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    speech_ = appdata_.path() / "speech.wav";
    ASSERT_TRUE(test::speak_to_file(speech_, "ну это тест"));
    // The settings the program starts with: set up, the cloud preferred.
    AppConfig config = test::cloud_first_settings(cloud_.base_url());
    config.postprocess.remove_fillers = true;
    ASSERT_TRUE(test::save_settings_in(appdata_.path(), config));
    program_ = launch();
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(wait_until([] { return !window_id("Orlisk Overlay").empty(); })) << log_text();
    ASSERT_TRUE(wait_until([&] {
      return log_text().find("keyboard hook installed") != std::string::npos;
    })) << log_text();
  }

  std::unique_ptr<test::Process> launch() {
    return std::make_unique<test::Process>(
        std::vector<std::string>{ORLISK_BINARY_DIR "/orlisk"},
        test::program_env(appdata_.path(), token_env_));
  }

  std::string log_text() { return test::read_logs(test::logs_in(appdata_.path())); }

  std::string config_text() { return test::read_file(appdata_.path() / "Orlisk" / "config.json"); }

  // Dictates into a fresh focused window and returns what was pasted there.
  std::string dictate() {
    test::TargetWindow window;
    if (!window.focused()) return "<the target window did not get the focus>";
    const int before = cloud_.requests();
    window.run_worker([&] {
      EXPECT_TRUE(keyboard_.speak_holding_hotkey(speech_.string()));
      EXPECT_TRUE(wait_until([&] { return cloud_.requests() > before; })) << log_text();
    });
    window.spin_until([&] { return !window.text().empty(); }, 20s);
    return window.text();
  }

  // Where the program finds the personal token.
  std::map<std::string, std::string> token_env_ = {{"STT_PROXY_TOKEN", "e2e-token"}};
  test::TempDir appdata_;
  CloudStandIn cloud_;
  test::FakeKeyboard keyboard_;
  fs::path speech_;
  std::unique_ptr<test::Process> program_;  // ended when the test drops it
};

TEST_F(SettingsE2E, FillerSwitchTurnedOffInTheWindowReachesTheFileAndTheNextDictation) {
  EXPECT_EQ(dictate(), "Это тест.") << log_text();

  // A second start opens the settings of the running program.
  auto second = launch();
  EXPECT_EQ(second->wait_for_exit(20s), 0);
  std::string settings;
  ASSERT_TRUE(wait_until([&] { return !(settings = window_id("Орлиск — Настройки")).empty(); }));
  ASSERT_TRUE(test::run_command("xdotool windowactivate --sync " + settings));
  // Once the page shows its tabs, choose "Обработка" with the pointer.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(test::run_command("xdotool mousemove --window " + settings + " 540 156 click 1"));
  std::this_thread::sleep_for(800ms);
  // The tab's first switch, "Убирать слова-паразиты".
  ASSERT_TRUE(test::run_command("xdotool mousemove --window " + settings + " 112 337 click 1"));
  ASSERT_TRUE(wait_until([&] {
    return config_text().find("\"remove_fillers\": false") != std::string::npos;
  })) << config_text();

  EXPECT_EQ(dictate(), "Ну, это тест.") << log_text();
}

// The token in a credential store of the test's own on the session bus,
// which the program reaches by its name, as it reaches the desktop's.
class KeyringSettingsE2E : public SettingsE2E {
 protected:
  KeyringSettingsE2E() {
    keyring_.put({{"service", "com.orlisk.app"}, {"user", "stt_proxy_token"}}, "token",
                 "sk-keyring");
    token_env_ = {{"STT_PROXY_TOKEN", ""}, {"SECRET_SERVICE_BUS_NAME", store_name_}};
  }

  const std::string store_name_ = test::private_bus_name("E2ESecrets");
  test::Keyring keyring_;
  std::unique_ptr<test::LocalSecretService> store_ =
      std::make_unique<test::LocalSecretService>(store_name_, keyring_);
};

// The keyring daemon dies while the program runs and a new one takes its
// place (D-Bus activation, a session restart): the next dictation still
// carries the token to the cloud.
TEST_F(KeyringSettingsE2E, ADictationAfterTheKeyringWasReplacedCarriesTheToken) {
  EXPECT_EQ(dictate(), "Это тест.") << log_text();
  EXPECT_EQ(cloud_.authorization(), "Bearer sk-keyring");

  store_.reset();                                                           // the daemon dies
  store_ = std::make_unique<test::LocalSecretService>(store_name_, keyring_);  // a new one
  EXPECT_EQ(dictate(), "Это тест.") << log_text();
  EXPECT_EQ(cloud_.authorization(), "Bearer sk-keyring");
}

}  // namespace
}  // namespace orlisk
