// A first start of the whole program on the test desktop, driven from the
// keyboard as a user would: the onboarding window, the choice of offline
// recognition, the tiny model downloaded from 127.0.0.1 (the test model with
// its digest injected), the microphone test with speech played into the
// virtual microphone, the features, the end; then a second start that opens
// no onboarding window. A first start with no route to the model host and
// the cloud chosen, which goes on without the offline model to the end. A
// model host that sends half the file without announcing its length, which
// leaves no model file behind. And the wizard on small screens of its own
// (1024x600, 1280x720), finished with the mouse alone: the window fits the
// screen and every main button is reached by a click, the wheel scrolling
// where the page is longer than the window.
//
// The wizard's step is read off the screen: the stepper lights one more dot
// per step. With ORLISK_UI_SHOTS set (the screenshot folder of every test),
// a PNG of the window is saved there at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/models/model_catalog.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/env_var.h"
#include "support/http_server.h"
#include "support/private_screen.h"
#include "support/process.h"
#include "support/program_home.h"
#include "support/screen_capture.h"
#include "support/speech_file.h"
#include "support/speech_loop.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::run_command;
using test::shell_quote;
using test::wait_until;

const fs::path kTestModel = fs::path(ORLISK_SHARED_DIR) / "models" / "for-tests-ggml-tiny.bin";
const char* kWizardTitle = "Орлиск — Добро пожаловать";
const char* kOverlayTitle = "Orlisk Overlay";
const char* kSettingsTitle = "Орлиск — Настройки";

// Polls like wait_until, for longer work (a download, a recognition).
bool wait_long(const std::function<bool()>& cond, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return cond();
}

// Serves the model file slowly enough to be seen downloading: 32 KiB every
// 40 ms, with its length announced; or, as a broken host does, only its
// first half with no length announced, then closes the connection.
class ModelHost {
 public:
  enum class Answer { Whole, HalfWithoutLength };
  explicit ModelHost(std::string body, Answer answer = Answer::Whole)
      : body_(std::move(body)),
        server_([this, answer](const test::HttpRequest& req, test::HttpConnection& c) {
          if (req.target != "/ggml-tiny-q5_1.bin") {
            c.respond(404, "not here");
            return;
          }
          const bool whole = answer == Answer::Whole;
          std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
          if (whole) head += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
          head += "Connection: close\r\n\r\n";
          if (!c.write(head)) return;
          const std::size_t end = whole ? body_.size() : body_.size() / 2;
          for (std::size_t at = 0; at < end; at += kChunk) {
            if (!c.write(std::string_view(body_).substr(at, std::min(kChunk, end - at)))) return;
            sent_ = std::min(at + kChunk, end);
            if (c.wait_for_stop(40ms)) return;
          }
        }) {}
  std::string url() const { return server_.url("/ggml-tiny-q5_1.bin"); }
  std::size_t requests() const { return server_.requests().size(); }
  std::size_t sent() const { return sent_; }
  std::size_t size() const { return body_.size(); }

 private:
  static constexpr std::size_t kChunk = 32 * 1024;
  std::string body_;
  std::atomic<std::size_t> sent_{0};
  test::TestHttpServer server_;
};

// The onboarding window as seen on the screen.
class Wizard {
 public:
  // How many dots of the stepper are lit: the current step's number (the
  // download shows the third). 0 when the window or its stepper is not seen.
  int lit_steps() const {
    auto g = test::window_geometry(kWizardTitle);
    if (!g) return 0;
    // The stepper sits under the logo row, about 100–140 px down, while the
    // page is scrolled to its top.
    int top = 80, rows = std::min(100, g->height - top);
    auto img = test::capture_screen(g->x, g->y + top, g->width, rows);
    if (!img) return 0;
    int best = 0;
    for (int y = 0; y < img->height; y += 2) best = std::max(best, lit_runs(*img, y));
    return best;
  }
  // The card's main button as far as it is on the screen, in window pixels:
  // from 200 px down, the first block of at least 16 rows with a bar of the
  // brand gradient at least 80 px long (the narrowest main button, "Начать",
  // is about 95 px wide; its text breaks the bar on the rows across it; the
  // progress bar's fill is 10 px high, a lit stepper dot 34 px wide).
  struct Button {
    int top = 0, bottom = 0, centre_x = 0;
  };
  std::optional<Button> main_button() const {
    auto g = test::window_geometry(kWizardTitle);
    if (!g) return std::nullopt;
    const int top = 200;
    auto img = test::capture_screen(g->x, g->y + top, g->width, g->height - top);
    if (!img) return std::nullopt;
    std::optional<Button> block;
    int rows = 0;
    for (int y = 0; y < img->height; ++y) {
      int run = 0, best = 0, best_end = 0;
      for (int x = 0; x < img->width; ++x) {
        test::Rgb p = img->at(x, y);
        run = (p.g >= 130 && p.b >= 170 && p.r <= 120) ? run + 1 : 0;
        if (run > best) {
          best = run;
          best_end = x;
        }
      }
      if (best < 80) continue;
      if (!block || y - block->bottom > 30) {
        if (block && rows >= 16) break;
        block = Button{y, y, best_end - best / 2};
        rows = 0;
      }
      block->bottom = y;
      ++rows;
    }
    if (!block || rows < 16) return std::nullopt;
    return Button{top + block->top, top + block->bottom, block->centre_x};
  }
  // Where the card's main button starts, in window pixels from the top; -1
  // when it is not on the screen.
  int main_button_top() const {
    auto b = main_button();
    return b ? b->top : -1;
  }
  // A failed download brings the card back with "Повторить" as its main
  // button, then "Продолжить без офлайн-модели" and "Назад": it is on the
  // screen, well above where "Далее" sat under the three choices
  // (`next_top`, -1 when that was below the fold).
  bool wait_for_failed_download(int next_top) const {
    return wait_long([&] {
      int top = main_button_top();
      return top > 0 && (next_top < 0 || top < next_top - 60);
    }, 30s);
  }
  // A step taller than the window scrolls its main button into view, which
  // moves the stepper up: then Home scrolls back to the top (the focus stays
  // on the button), or, with the mouse alone, the wheel.
  bool wait_for_step(int n, std::chrono::seconds limit = 30s, bool mouse_only = false) const {
    auto seen = [&] {
      int lit = lit_steps();
      // Scrolled down, the rows of the stepper may show anything, lit
      // choices too: the wheel goes to the top unless the count is right.
      if (mouse_only ? lit != n && wheel("4") : lit == 0 && keys("Home")) lit = lit_steps();
      return lit == n;
    };
    if (wait_long(seen, limit)) return true;
    shot("timed-out-waiting-for-step-" + std::to_string(n));
    return false;
  }
  void shot(const std::string& name) const {
    const char* dir = std::getenv("ORLISK_UI_SHOTS");
    if (dir == nullptr) return;
    fs::create_directories(dir);
    std::this_thread::sleep_for(400ms);  // let transitions end
    auto g = test::window_geometry(kWizardTitle);
    if (!g) return;
    if (auto img = test::capture_screen(g->x, g->y, g->width, g->height)) {
      img->save_png(fs::path(dir) / (name + ".png"));
    }
  }
  // The whole screen, with the window manager's frame and what lies around.
  void screen_shot(const std::string& name, int width, int height) const {
    const char* dir = std::getenv("ORLISK_UI_SHOTS");
    if (dir == nullptr) return;
    fs::create_directories(dir);
    std::this_thread::sleep_for(400ms);
    if (auto img = test::capture_screen(0, 0, width, height)) {
      img->save_png(fs::path(dir) / (name + ".png"));
    }
  }
  // (The pointer is moved without --sync: xdotool then waits about 16 s
  // when the pointer is already where it is sent. The X server keeps the
  // order of the move and the click all the same.)
  //
  // Clicks the card's main button with the pointer, or with `below` set the
  // point that many pixels under it (the button that follows it in the
  // card's column of actions). Where the button is not on the screen, the
  // wheel first scrolls the page to its end, where every step's actions
  // are. False when the button never shows.
  bool click_main_button(int below = 0) const {
    for (int turn = 0; turn < 3; ++turn) {
      auto g = test::window_geometry(kWizardTitle);
      auto button = main_button();
      const int y = button ? (below == 0 ? (button->top + button->bottom) / 2 : button->bottom + below) : 0;
      // The point, and the button under it, inside the window.
      if (g && button && y + 22 < g->height) {
        return run_command("xdotool mousemove " + std::to_string(g->x + button->centre_x) + " " +
                           std::to_string(g->y + y) + " click 1")
            .has_value();
      }
      if (!wheel("5")) return false;
    }
    return false;
  }
  // Turns the wheel over the middle of the window far enough to reach an
  // end of the page: button "5" scrolls down, "4" up.
  bool wheel(const std::string& button) const {
    auto g = test::window_geometry(kWizardTitle);
    if (!g) return false;
    bool turned = run_command("xdotool mousemove " + std::to_string(g->x + g->width / 2) + " " +
                              std::to_string(g->y + g->height / 2) + " click --repeat 30 --delay 10 " +
                              button)
                      .has_value();
    std::this_thread::sleep_for(300ms);  // the page scrolls smoothly
    return turned;
  }
  // Keys as xdotool names them ("Return", "shift+Tab"), typed into the
  // window once it is active. (Typed apart from the search: keys sent to a
  // found window would be synthetic events, which GTK ignores.)
  bool keys(const std::string& names) const {
    return run_command("xdotool search --name " + shell_quote(std::string("^") + kWizardTitle + "$") +
                       " windowactivate --sync") &&
           run_command("xdotool key --clearmodifiers --delay 150 " + names);
  }

 private:
  // Runs of at least 14 bright brand-coloured pixels along row y: the lit
  // dots (their glow is far dimmer). The dot's number may split a row of it:
  // gaps of up to 10 px stay inside one run; dots are 40 px and more apart.
  static int lit_runs(const test::ScreenImage& img, int y) {
    int runs = 0, start = -1, last = -100;
    auto close_run = [&] {
      if (start >= 0 && last - start + 1 >= 14) ++runs;
      start = -1;
    };
    for (int x = 0; x < img.width; ++x) {
      test::Rgb p = img.at(x, y);
      if (!(p.g >= 130 && p.b >= 170 && p.r <= 120)) continue;
      if (x - last > 10) close_run();
      if (start < 0) start = x;
      last = x;
    }
    close_run();
    return runs;
  }
};

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = test::speech_desktop_missing({"xdotool"})) GTEST_SKIP() << *why;
    if (!fs::exists(kTestModel)) GTEST_SKIP() << kTestModel << " is missing";
  }
  std::unique_ptr<test::Process> launch(const std::string& model_url) {
    auto digest = file_sha256_hex(kTestModel);
    EXPECT_TRUE(digest);
    return std::make_unique<test::Process>(
        std::vector<std::string>{ORLISK_BINARY_DIR "/orlisk_with_test_models"},
        test::program_env(appdata.path(),
                          {{"ORLISK_TEST_MODEL_URL", model_url},
                           {"ORLISK_TEST_MODEL_SHA256", digest ? *digest : ""},
                           {"ORLISK_TEST_MODEL_BYTES", std::to_string(fs::file_size(kTestModel))}}));
  }
  std::string log_text() const { return test::read_logs(dir / "logs"); }
  bool logged(const std::string& needle) const { return log_text().find(needle) != std::string::npos; }

  // A Russian phrase spoken by espeak-ng into a WAV file of `work`.
  fs::path speech(const test::TempDir& work) const {
    fs::path wav = work.path() / "speech.wav";
    EXPECT_TRUE(test::speak_to_file(wav, "проверка микрофона, раз, два, три",
                                    {.words_per_minute = 140}));
    return wav;
  }
  // Starts the program; its wizard's welcome step is drawn, then the
  // keyboard goes on to the choice of mode.
  std::unique_ptr<test::Process> start_to_mode(const Wizard& wizard, const std::string& model_url,
                                               const std::string& shots) {
    auto program = launch(model_url);
    EXPECT_TRUE(program->started());
    EXPECT_TRUE(wait_until([&] { return test::window_geometry(kWizardTitle).has_value(); })) << log_text();
    EXPECT_TRUE(wizard.wait_for_step(1)) << "the welcome step was not drawn";
    wizard.shot(shots + "1-welcome");
    EXPECT_TRUE(wizard.keys("Return"));
    EXPECT_TRUE(wizard.wait_for_step(2));
    wizard.shot(shots + "2-how");
    EXPECT_TRUE(wizard.keys("Return"));
    EXPECT_TRUE(wizard.wait_for_step(3));
    wizard.shot(shots + "3-mode");
    return program;
  }
  // "Записать тест" with speech played into the microphone, until the
  // recording was checked.
  void record(const Wizard& wizard, const fs::path& wav, const std::string& shot) {
    test::SpeechLoop voice(wav);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(wizard.keys("Return"));
    std::this_thread::sleep_for(1500ms);
    wizard.shot(shot);
    ASSERT_TRUE(wait_long([&] { return logged("onboarding mic test recorded"); }, 30s)) << log_text();
  }
  // From the features step: the last step, the window closing, the settings
  // the wizard leaves, the program staying in the tray, and a next start
  // that opens no wizard.
  void finish(const Wizard& wizard, std::unique_ptr<test::Process> program,
              const std::string& model_url, bool offline, const std::string& shot) {
    ASSERT_TRUE(wizard.keys("Return"));
    ASSERT_TRUE(wizard.wait_for_step(6));
    wizard.shot(shot);
    ASSERT_TRUE(wizard.keys("Return"));
    ASSERT_TRUE(wait_until([&] { return !test::window_geometry(kWizardTitle).has_value(); }))
        << "the wizard's window did not close";

    auto config = nlohmann::json::parse(read_file(dir / "config.json"));
    EXPECT_EQ(config["onboarding_completed"], true);
    EXPECT_EQ(config["stt"]["model"], "tiny");
    EXPECT_EQ(config["stt"]["strict_offline"], offline);
    EXPECT_EQ(config["stt"]["quality_mode"], !offline);
    EXPECT_TRUE(program->running()) << "the program stays in the tray";
    program.reset();

    auto again = launch(model_url);
    ASSERT_TRUE(wait_until([&] { return test::window_geometry(kOverlayTitle).has_value(); })) << log_text();
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(test::window_geometry(kWizardTitle).has_value());
  }

  test::TempDir appdata;
  fs::path dir = appdata.path() / "Orlisk";
};

TEST_F(FirstStart, TheWizardDownloadsTestsTheMicrophoneAndIsNotShownAgain) {
  test::TempDir work;
  const fs::path wav = speech(work);
  ModelHost host(read_file(kTestModel));
  Wizard wizard;

  auto program = start_to_mode(wizard, host.url(), "");
  ASSERT_FALSE(HasFailure()) << log_text();
  // From "Далее" back to the choices, one down to offline, forward again.
  ASSERT_TRUE(wizard.keys("shift+Tab Down Tab"));
  wizard.shot("3-mode-offline");
  ASSERT_TRUE(wizard.keys("Return"));

  ASSERT_TRUE(wait_long([&] { return host.sent() >= host.size() / 3; }, 30s)) << log_text();
  wizard.shot("4-download");
  EXPECT_EQ(wizard.lit_steps(), 3) << "the download is shown as the mode step";
  ASSERT_TRUE(wizard.wait_for_step(4, 120s)) << log_text();
  EXPECT_TRUE(fs::exists(dir / "models" / "ggml-tiny-q5_1.bin"));
  EXPECT_EQ(host.requests(), 1u);
  wizard.shot("5-test");

  record(wizard, wav, "6-recording");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(wizard.wait_for_step(5, 120s)) << log_text();
  wizard.shot("7-features");
  finish(wizard, std::move(program), host.url(), /*offline=*/true, "8-done");
  EXPECT_EQ(host.requests(), 1u);
}

// With the cloud chosen and no route to the model host, "Далее" starts the
// model download, which fails at once. The card then offers more than
// "Повторить": the wizard goes on without the offline model, the microphone
// is tested alone, and onboarding_completed is set, so that the wizard does
// not come back at every start.
TEST_F(FirstStart, WithoutTheModelHostTheCloudChoiceGoesOnToTheEnd) {
  test::TempDir work;
  const fs::path wav = speech(work);
  std::string unreachable;
  {
    // A port that was just free: nothing listens there, so connecting is
    // refused at once, as with no route to the host.
    test::TestHttpServer closed([](const test::HttpRequest&, test::HttpConnection& c) {
      c.respond(500, "");
    });
    unreachable = closed.url("/ggml-tiny-q5_1.bin");
  }
  Wizard wizard;

  auto program = start_to_mode(wizard, unreachable, "unreachable-");
  ASSERT_FALSE(HasFailure()) << log_text();
  // Where "Далее" is, if on the screen at all (the stepper was read with
  // the page at its top, and the button may lie below the fold).
  const int next_top = wizard.main_button_top();
  // The cloud is the first choice: "Далее" at once.
  ASSERT_TRUE(wizard.keys("Return"));

  // The download fails; its card comes back with "Повторить" focused.
  ASSERT_TRUE(wizard.wait_for_failed_download(next_top)) << log_text();
  EXPECT_EQ(wizard.lit_steps(), 3) << "still the mode step";
  wizard.shot("unreachable-4-download-failed");
  EXPECT_FALSE(fs::exists(dir / "models" / "ggml-tiny-q5_1.bin"));
  ASSERT_TRUE(wizard.keys("Tab Return"));
  ASSERT_TRUE(wizard.wait_for_step(4)) << log_text();
  wizard.shot("unreachable-5-test");

  record(wizard, wav, "unreachable-6-recording");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(wizard.wait_for_step(5, 60s)) << log_text();
  EXPECT_TRUE(logged("onboarding mic test without a local model; accepting mic check")) << log_text();
  wizard.shot("unreachable-7-features");
  finish(wizard, std::move(program), unreachable, /*offline=*/false, "unreachable-8-done");
}

// A model host that announces no length and closes half way once left a
// damaged ggml-tiny-q5_1.bin where the model belongs. The download fails
// as a file of the wrong size and leaves nothing in the models folder.
TEST_F(FirstStart, AShortDownloadLeavesNoModelFile) {
  ModelHost host(read_file(kTestModel), ModelHost::Answer::HalfWithoutLength);
  Wizard wizard;

  auto program = start_to_mode(wizard, host.url(), "short-");
  ASSERT_FALSE(HasFailure()) << log_text();
  const int next_top = wizard.main_button_top();
  // From "Далее" back to the choices, one down to offline, forward again.
  ASSERT_TRUE(wizard.keys("shift+Tab Down Tab"));
  ASSERT_TRUE(wizard.keys("Return"));

  ASSERT_TRUE(wizard.wait_for_failed_download(next_top)) << log_text();
  wizard.shot("short-4-download-failed");
  EXPECT_EQ(wizard.lit_steps(), 3) << "still the mode step";
  EXPECT_EQ(host.requests(), 1u);
  EXPECT_EQ(host.sent(), host.size() / 2);
  EXPECT_TRUE(fs::is_empty(dir / "models")) << "a model or part file was left";
}

// Every window fits the work area of its monitor, and its page scrolls: on
// a 1024x600 screen the wizard's 680 px window does not run past the bottom
// edge with "Понятно, дальше" out of reach. Here the whole wizard is
// finished with the mouse alone on two small screens of the test's own.
TEST_F(FirstStart, OnASmallScreenTheWizardIsFinishedWithTheMouseAlone) {
  // The middle of the second button of a step's actions, from the lower
  // edge of the first: a 10 px gap, then half a 44 px button.
  constexpr int kUnderMainButton = 10 + 22;
  struct Screen {
    int width, height;
    bool cut;  // whether the window's 680 px cannot fit
  };
  for (const Screen screen : {Screen{1024, 600, true}, Screen{1280, 720, false}}) {
    const std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    SCOPED_TRACE(name);
    // A first start, with the model in place: "Далее" goes straight on to
    // the microphone.
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    fs::copy_file(kTestModel, dir / "models" / "ggml-tiny-q5_1.bin");
    test::PrivateScreen x(screen.width, screen.height);
    ASSERT_TRUE(x.ready()) << x.problem();
    test::EnvVar display("DISPLAY", x.display());
    Wizard wizard;
    auto program = launch("http://127.0.0.1:9/unused");
    ASSERT_TRUE(wait_until([&] { return test::window_geometry(kWizardTitle).has_value(); })) << log_text();
    ASSERT_TRUE(wizard.wait_for_step(1, 30s, true)) << "the welcome step was not drawn";

    // The window and its frame lie on the screen: 520 px wide, as tall as
    // asked where that fits, else cut to the screen.
    auto g = test::window_geometry(kWizardTitle);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 520);
    EXPECT_GE(g->x, 0);
    EXPECT_GT(g->y, 0) << "the title bar is on the screen";
    EXPECT_LE(g->x + g->width, screen.width);
    EXPECT_LE(g->y + g->height, screen.height);
    if (screen.cut) {
      EXPECT_LT(g->height, 600);
      EXPECT_GE(g->height, 520);
    } else {
      EXPECT_EQ(g->height, 680);
    }
    wizard.screen_shot("small-" + name + "-1-welcome", screen.width, screen.height);
    ASSERT_FALSE(HasFailure());

    // Each step by its main button: Начать, Понятно, дальше, Далее (the
    // cloud, the first choice); the microphone test is skipped by the
    // button under Записать тест.
    for (int step = 2; step <= 4; ++step) {
      ASSERT_TRUE(wizard.click_main_button()) << "step " << step - 1 << ": no main button";
      ASSERT_TRUE(wizard.wait_for_step(step, 30s, true)) << log_text();
      wizard.screen_shot("small-" + name + "-" + std::to_string(step), screen.width, screen.height);
    }
    ASSERT_TRUE(wizard.click_main_button(kUnderMainButton)) << "Пропустить";
    ASSERT_TRUE(wizard.wait_for_step(5, 30s, true)) << log_text();
    wizard.screen_shot("small-" + name + "-5-features", screen.width, screen.height);
    ASSERT_TRUE(wizard.click_main_button()) << "Дальше";
    ASSERT_TRUE(wizard.wait_for_step(6, 30s, true));
    wizard.screen_shot("small-" + name + "-6-done", screen.width, screen.height);
    ASSERT_TRUE(wizard.click_main_button()) << "Начать пользоваться";
    ASSERT_TRUE(wait_until([&] { return !test::window_geometry(kWizardTitle).has_value(); }))
        << "the wizard's window did not close";
    auto config = nlohmann::json::parse(read_file(dir / "config.json"));
    EXPECT_EQ(config["onboarding_completed"], true);
    EXPECT_TRUE(program->running()) << "the program stays in the tray";

    // A second start shows the settings window: 900 px wide, its 600 px
    // cut to the screen where they do not fit.
    auto second = launch("http://127.0.0.1:9/unused");
    ASSERT_TRUE(wait_until([&] { return test::window_geometry(kSettingsTitle).has_value(); })) << log_text();
    auto s = test::window_geometry(kSettingsTitle);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 900);
    EXPECT_GT(s->y, 0);
    EXPECT_LE(s->x + s->width, screen.width);
    EXPECT_LE(s->y + s->height, screen.height);
    if (screen.cut) {
      EXPECT_LT(s->height, 600);
    } else {
      EXPECT_EQ(s->height, 600);
    }
    wizard.screen_shot("small-" + name + "-7-settings", screen.width, screen.height);
  }
}

}  // namespace
}  // namespace orlisk
