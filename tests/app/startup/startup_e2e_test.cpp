// The real program under the test desktop (Xvfb with openbox, a session bus,
// a private PulseAudio) with a temporary APPDATA: first start, the
// fallbacks, single instance, and the tray driven through its exported
// D-Bus menu as a panel would.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "core/config.h"
#include "core/config_json.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/held_keys.h"
#include "support/process.h"
#include "support/program_home.h"
#include "support/temp_dir.h"
#include "support/text_files.h"
#include "support/tray_menu_client.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using test::Process;
using test::TrayMenu;
using test::wait_until;
using test::read_file;

bool window_titled(const std::string& title) {
  auto out = test::run_command("xdotool search --name " + test::shell_quote("^" + title + "$"));
  return out && !out->empty();
}

class Startup : public ::testing::Test {
 protected:
  test::TempDir appdata;
  std::filesystem::path dir = appdata.path() / "Orlisk";

  std::unique_ptr<Process> launch() {
    return std::make_unique<Process>(std::vector<std::string>{ORLISK_BINARY_DIR "/orlisk"},
                                     test::program_env(appdata.path()));
  }
  std::string log_text() { return test::read_logs(dir / "logs"); }
  bool logged(const std::string& needle) { return log_text().find(needle) != std::string::npos; }
  // A quit lets every part of the program go, the store last: it is closed
  // before the process ends.
  void quit_through_tray(Process& p) {
    TrayMenu menu;
    ASSERT_TRUE(menu.click("Выход"));
    EXPECT_EQ(p.wait_for_exit(20s), 0);
    EXPECT_TRUE(logged("store closed")) << log_text();
    EXPECT_FALSE(logged("store still in use at exit"));
  }
  void SetUp() override {
    if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  }
};

TEST_F(Startup, FirstStartSecondInstancePauseAndQuit) {
  auto p = launch();
  ASSERT_TRUE(p->started());
  // First start: the settings file and the store, the overlay, onboarding.
  ASSERT_TRUE(wait_until([&] { return window_titled("Орлиск — Добро пожаловать"); }))
      << log_text();
  EXPECT_TRUE(window_titled("Orlisk Overlay"));
  EXPECT_TRUE(std::filesystem::exists(dir / "orlisk.db"));
  std::string config = read_file(dir / "config.json");
  EXPECT_NE(config.find("\"schema_version\": 6"), std::string::npos) << config;
  EXPECT_NE(config.find("\"paused\": false"), std::string::npos);
  EXPECT_TRUE(logged(" INFO orlisk_lib: Orlisk starting version=\"0.7.26\"\n"));

  // A second launch hands over and ends; the first shows its settings.
  auto second = launch();
  EXPECT_EQ(second->wait_for_exit(20s), 0);
  ASSERT_TRUE(wait_until([&] { return window_titled("Орлиск — Настройки"); }));
  EXPECT_TRUE(p->running());

  // The tray as a panel drives it.
  TrayMenu menu;
  ASSERT_TRUE(wait_until([&] { return menu.items().count("Пауза") == 1; }));
  EXPECT_EQ(menu.items().size(), 4u);  // the separator has no label
  ASSERT_TRUE(menu.click("Пауза"));
  ASSERT_TRUE(wait_until([&] { return menu.items().count("✓ Пауза") == 1; }));
  EXPECT_NE(read_file(dir / "config.json").find("\"paused\": true"), std::string::npos);
  // The label follows from the UI thread while the command worker logs.
  EXPECT_TRUE(wait_until([&] { return logged("dictation pause toggled paused=true"); }));

  quit_through_tray(*p);
  EXPECT_TRUE(logged("keyboard hook removed"));  // the hook thread was joined
  EXPECT_TRUE(logged("exit requested code=Some(0)"));
}

TEST_F(Startup, CorruptSettingsGiveTheDefaultsAndStayUntouched) {
  std::filesystem::create_directories(dir);
  const std::string corrupt = "{\"schema_version\": 6, \"device_id\": ";
  std::ofstream(dir / "config.json", std::ios::binary) << corrupt;
  auto p = launch();
  ASSERT_TRUE(wait_until([&] { return window_titled("Orlisk Overlay"); })) << log_text();
  EXPECT_TRUE(logged("ERROR orlisk_lib: failed to load config, using defaults error=failed to "
                     "parse config: "));
  // The defaults say onboarding is not done.
  EXPECT_TRUE(wait_until([&] { return window_titled("Орлиск — Добро пожаловать"); }));
  quit_through_tray(*p);
  EXPECT_EQ(read_file(dir / "config.json"), corrupt);
}

// The defaults must not be saved over the user's unreadable file: it is
// kept aside at the first save, and the user is told at start without a
// box that blocks anything.
TEST_F(Startup, UnreadableSettingsAreKeptAsideBeforeTheFirstSave) {
  std::filesystem::create_directories(dir);
  const std::string corrupt =
      "{\"schema_version\": 6, \"api_base_url\": \"https://my.example\", \"device_id\": ";
  std::ofstream(dir / "config.json", std::ios::binary) << corrupt;
  auto p = launch();
  ASSERT_TRUE(wait_until([&] { return window_titled("Орлиск — настройки не прочитаны"); }))
      << log_text();
  // Set-up went on behind the box.
  EXPECT_TRUE(wait_until([&] { return window_titled("Орлиск — Добро пожаловать"); }));
  EXPECT_EQ(read_file(dir / "config.json"), corrupt);

  TrayMenu menu;
  ASSERT_TRUE(wait_until([&] { return menu.items().count("Пауза") == 1; }));
  ASSERT_TRUE(menu.click("Пауза"));
  ASSERT_TRUE(wait_until([&] { return menu.items().count("✓ Пауза") == 1; }));
  std::vector<std::filesystem::path> kept;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("config.json.broken-")) kept.push_back(e.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept[0]), corrupt);
  EXPECT_NE(read_file(dir / "config.json").find("\"paused\": true"), std::string::npos);
  quit_through_tray(*p);
}

// A config.json that does not load never turns autostart back on: set-up
// does not write the entry from the defaults. While the user's settings are
// unread nothing is applied to the desktop session; the settings in use take
// the session as it is, so a later save keeps it.
TEST_F(Startup, BrokenSettingsNeverTurnAutostartOn) {
  AppConfig config = default_config();
  config.autostart = false;
  config.onboarding_completed = true;
  const std::string valid = serialize_app_config_file(config);
  auto changed = [&](const std::string& from, const std::string& to) {
    const auto at = valid.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    std::string out = valid;
    return at == std::string::npos ? out : out.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"cut", valid.substr(0, valid.size() / 2)},
      {"value out of range", changed("\"rewrite_min_words\": 8", "\"rewrite_min_words\": 70000")},
      {"wrong type", changed("\"paused\": false", "\"paused\": \"no\"")},
      {"unknown model", changed("\"model\": \"small\"", "\"model\": \"gigantic\"")},
      {"invalid UTF-8", changed("\"stt_prompt\": \"\"", "\"stt_prompt\": \"\xff\xfe\"")},
  };
  const std::filesystem::path config_home = appdata.path() / "xdg";  // as program_env sets it
  const std::filesystem::path entry = config_home / "autostart" / "Orlisk.desktop";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "config.json", std::ios::binary) << c.file;
    Process p({ORLISK_BINARY_DIR "/orlisk"}, test::program_env(appdata.path()));
    ASSERT_TRUE(p.started());
    TrayMenu menu;
    ASSERT_TRUE(wait_until([&] { return menu.items().count("Пауза") == 1; })) << log_text();
    EXPECT_TRUE(logged("failed to load config, using defaults")) << log_text();
    EXPECT_TRUE(logged("settings not read; the autostart entry is left as it is present=false"))
        << log_text();
    EXPECT_FALSE(std::filesystem::exists(entry));
    // A save by the user keeps the session as it is.
    ASSERT_TRUE(menu.click("Пауза"));
    ASSERT_TRUE(wait_until([&] { return menu.items().count("✓ Пауза") == 1; }));
    quit_through_tray(p);
    EXPECT_FALSE(std::filesystem::exists(entry));
    const std::string saved = read_file(dir / "config.json");
    EXPECT_NE(saved.find("\"autostart\": false"), std::string::npos) << saved;
  }
}

// A terminating signal runs the tray's quit: the hook is removed and no key
// injection is cut off half-way.
TEST_F(Startup, SigtermQuitsAsTheTrayDoes) {
  auto p = launch();
  TrayMenu menu;
  ASSERT_TRUE(wait_until([&] { return menu.items().count("Пауза") == 1; })) << log_text();
  ASSERT_TRUE(p->signal(SIGTERM));
  EXPECT_EQ(p->wait_for_exit(20s), 0);
  EXPECT_TRUE(logged("quit signal received"));
  EXPECT_TRUE(logged("keyboard hook removed"));
  EXPECT_TRUE(logged("store closed")) << log_text();
}

// An earlier instance killed between the presses and releases of its Ctrl+V
// left both keys down; the next start lets go of them.
TEST_F(Startup, KeysLeftHeldByAKilledInstanceAreReleased) {
  ASSERT_TRUE(test::run_command("xdotool keydown Control_L keydown v"));
  ASSERT_FALSE(test::held_keycodes().empty());
  auto p = launch();
  ASSERT_TRUE(wait_until([&] { return logged("released keys left held by an earlier process"); }))
      << log_text();
  EXPECT_TRUE(logged("released keys left held by an earlier process count=2"));
  EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  TrayMenu menu;
  ASSERT_TRUE(wait_until([&] { return menu.items().count("Пауза") == 1; }));
  quit_through_tray(*p);
}

TEST_F(Startup, UnopenableDatabaseGivesTheInMemoryStoreAndTheDialog) {
  std::filesystem::create_directories(dir / "orlisk.db");  // a directory: no database there
  auto p = launch();
  ASSERT_TRUE(wait_until([&] { return window_titled("Орлиск — база данных недоступна"); }))
      << log_text();
  std::string log = log_text();
  EXPECT_NE(log.find("ERROR orlisk_lib: failed to open file database; falling back to in-memory "
                     "error=failed to open sqlite database path=" +
                     (dir / "orlisk.db").string()),
            std::string::npos)
      << log;
  // Set-up went on behind the box.
  EXPECT_TRUE(wait_until([&] { return window_titled("Орлиск — Добро пожаловать"); }));
  auto start = log.find("Orlisk starting");
  auto db_line = log.find("failed to open file database");
  EXPECT_LT(start, db_line);
  quit_through_tray(*p);
}

// Started over a terminal without a usable display, the program says why on
// standard error and ends at once with code 1.
TEST_F(Startup, WithoutAnX11DisplayItSaysSoAndEnds) {
  struct Case {
    const char* display;  // nullptr: unset
    const char* cause;
  };
  const Case cases[] = {
      {nullptr, "Orlisk: cannot open X display (DISPLAY unset).\n"},
      {":4242", "Orlisk: cannot open X display :4242.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "unset");
    std::string display = c.display ? "DISPLAY=" + test::shell_quote(c.display) : "-u DISPLAY";
    auto out = test::run_command("env " + display + " APPDATA=" +
                                 test::shell_quote(appdata.path().string()) + " NO_COLOR=1 " +
                                 ORLISK_BINARY_DIR "/orlisk 2>&1 >/dev/null; echo \"exit=$?\"");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->rfind(c.cause, 0), 0u) << *out;
    EXPECT_NE(out->find("Orlisk needs an X11 desktop session"), std::string::npos) << *out;
    EXPECT_TRUE(out->ends_with("exit=1\n")) << *out;
    EXPECT_TRUE(logged("ERROR orlisk_lib: cannot start without an X11 display error=cannot open "
                       "X display"));
  }
}

// In a Wayland session (DISPLAY pointing to XWayland) the program runs on
// X11 and says once that its hotkey, detection and typing reach only X11
// programs.
TEST_F(Startup, InAWaylandSessionItSaysWhatReachesOnlyX11Programs) {
  Process p({ORLISK_BINARY_DIR "/orlisk"}, {{"APPDATA", appdata.path().string()},
                                             {"NO_COLOR", "1"},
                                             {"WAYLAND_DISPLAY", "orlisk-test-wayland"}});
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(wait_until([&] { return window_titled("Орлиск — сеанс Wayland"); })) << log_text();
  // The notice does not wait: the program goes on and shows its overlay.
  EXPECT_TRUE(wait_until([&] { return window_titled("Orlisk Overlay"); }));
  EXPECT_TRUE(logged(" WARN orlisk_lib: Wayland session: the hotkey, foreground-program detection "
                     "and typing reach only X11 programs\n"));
  quit_through_tray(p);
}

}  // namespace
}  // namespace orlisk
