// Dictation through the program itself on the test desktop: the program
// file started with a data folder of the test's (its variant that takes the
// test model, tests/programs/orlisk_with_test_models.cpp, which is the
// shipped program when none of its variables is set), the hotkey held with
// physical-looking key events, speech played into the virtual microphone,
// recognition by the local engine or by a stand-in for the cloud on
// 127.0.0.1; what the program leaves is read from its log, its store, the
// clipboard and its exit code.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/db/db.h"
#include "app/platform/cpu.h"
#include "app/platform/x11/x11_key_sender.h"
#include "core/config.h"
#include "core/models/model_catalog.h"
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

const fs::path kTestModel = fs::path(ORLISK_SHARED_DIR) / "models" / "for-tests-ggml-tiny.bin";
const std::string kProgram = ORLISK_BINARY_DIR "/orlisk_with_test_models";
const std::string kSpoken = "проверка связи";

class ProgramDictationE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = test::speech_desktop_missing({"xclip"})) GTEST_SKIP() << *why;
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    ASSERT_EQ(test::held_keycodes(), std::vector<unsigned>{}) << "a key is down before the test";
    speech_ = appdata_.path() / "speech.wav";
    ASSERT_TRUE(test::speak_to_file(speech_, kSpoken));
  }

  // Whatever a failed test left down would spoil the tests after it.
  void TearDown() override { (void)release_keys_held_by_xtest(); }

  std::string log_text() { return test::read_logs(test::logs_in(appdata_.path())); }
  std::size_t logged(const std::string& needle, std::size_t from = 0) {
    return test::count_of(log_text(), needle, from);
  }

  test::TempDir appdata_;
  test::FakeKeyboard keyboard_;
  fs::path speech_;
};

// A quit while the local engine recognises: the program stops the
// recognition and waits for it before the process ends, so no thread of
// whisper.cpp outlives what it uses. The empty test model runs but
// recognises nothing, and fast; here its run pauses at its first check for
// the end of the program (before its first encoder pass) until the program
// ends, so the quit comes while the run is surely in progress, however fast
// or busy the machine, and where whisper.cpp looks for a stop.
TEST_F(ProgramDictationE2E, QuitDuringLocalRecognitionStopsItAndExitsCleanly) {
  if (!fs::exists(kTestModel)) GTEST_SKIP() << "test model absent: " << kTestModel;
  if (!cpu_has_avx2()) GTEST_SKIP() << "the local engine needs AVX2";
  AppConfig config = default_config();
  config.onboarding_completed = true;
  config.autostart = false;
  config.rewrite_enabled = false;
  config.stt.strict_offline = true;  // the local engine alone
  config.stt.model = SttModelSize::Tiny;
  ASSERT_TRUE(test::save_settings_in(appdata_.path(), config));
  const ModelCatalogEntry& tiny = model_catalog()[static_cast<std::size_t>(SttModelSize::Tiny)];
  const fs::path models = appdata_.path() / "Orlisk" / "models";
  fs::create_directories(models);
  fs::copy_file(kTestModel, models / tiny.file_name);
  auto digest = file_sha256_hex(kTestModel);
  ASSERT_TRUE(digest);
  const std::map<std::string, std::string> env{
      {"ORLISK_TEST_MODEL_URL", "http://127.0.0.1:9/" + tiny.file_name},
      {"ORLISK_TEST_MODEL_SHA256", *digest},
      {"ORLISK_TEST_MODEL_BYTES", std::to_string(fs::file_size(kTestModel))},
      {"ORLISK_TEST_LOCAL_CHECK_PAUSE_MS", "60000"},
      {"ORLISK_THREADS", "2"}};

  struct Case {
    const char* how;
    std::function<bool(test::Process&)> quit;
  };
  const Case cases[] = {
      {"the tray's Выход",
       [](test::Process&) {
         test::TrayMenu menu;
         return wait_until([&] { return menu.items().count("Выход") == 1; }) &&
                menu.click("Выход");
       }},
      {"SIGTERM", [](test::Process& p) { return p.signal(SIGTERM); }},
      {"SIGINT", [](test::Process& p) { return p.signal(SIGINT); }},
  };
  for (int round = 1; round <= 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + ", round " + std::to_string(round));
      const std::size_t from = log_text().size();
      auto program = test::start_listening(kProgram, appdata_.path(), env);
      EXPECT_TRUE(keyboard_.speak_holding_hotkey(speech_.string()));
      ASSERT_TRUE(wait_until([&] {
        return logged("local recognition in a test's pause", from) == 1;
      })) << log_text().substr(from);
      ASSERT_TRUE(c.quit(*program));
      EXPECT_EQ(program->wait_for_exit(20s), 0) << log_text().substr(from);
      const std::string log = log_text().substr(from);
      EXPECT_EQ(logged("local engine stopped for exit", from), 1u) << log;
      EXPECT_EQ(logged("local recognition still running at exit", from), 0u) << log;
      EXPECT_EQ(logged("whisper inference complete", from), 0u) << log;
    }
  }
}

// A text held back because the user kept the hotkey down past the paste's
// wait (here the stopping press of a latched recording) reaches the user on
// the clipboard, in place of what was there, and the log says so; with the
// history off it is kept nowhere else.
TEST_F(ProgramDictationE2E, TextHeldBackWithHistoryOffIsLeftOnTheClipboard) {
  test::TestHttpServer cloud(test::transcription_answer(kSpoken));
  AppConfig config = test::cloud_first_settings(cloud.url(""));
  config.rewrite_enabled = false;
  config.history_enabled = false;
  ASSERT_TRUE(test::save_settings_in(appdata_.path(), config));
  // xclip stays behind as the clipboard's owner, with its output let go.
  ASSERT_TRUE(test::run_command(
      "printf %s 'старый буфер' | xclip -selection clipboard -i >/dev/null 2>&1"));
  auto program = test::start_listening(kProgram, appdata_.path(), {{"STT_PROXY_TOKEN", "e2e-token"}});

  test::TargetWindow window;
  ASSERT_TRUE(window.focused()) << "the target window did not get the focus";
  window.run_worker([&] {
    keyboard_.press_hotkey(60ms);
    std::this_thread::sleep_for(100ms);
    keyboard_.press_hotkey(60ms);
    ASSERT_TRUE(wait_until([&] { return logged("recording started mode=Toggle") == 1; }))
        << log_text();
    EXPECT_TRUE(test::run_command("paplay " + test::shell_quote(speech_.string())));
    // The press that ends the recording is held until the paste gives up.
    keyboard_.hold_hotkey([&] {
      EXPECT_TRUE(wait_until([&] { return logged("text not inserted") == 1; })) << log_text();
    });
  });

  EXPECT_EQ(window.settled_text(), "");
  EXPECT_EQ(test::run_command("timeout 5 xclip -selection clipboard -o"), "Проверка связи.");
  EXPECT_EQ(logged("text not inserted error=modifier keys still held after 2000 ms: "
                   "Control_L+Super_L; the text is left on the clipboard char_count=15"),
            1u)
      << log_text();
  EXPECT_EQ(logged("text injected"), 0u);
  auto db = Db::open_path(appdata_.path() / "Orlisk" / "orlisk.db");
  ASSERT_TRUE(db) << db.error().chain();
  EXPECT_TRUE((*db)->list_history(-1)->empty());
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
}

}  // namespace
}  // namespace orlisk
