// A first start of the whole program on the test desktop, driven from the
// keyboard as a user would: the onboarding window, the choice of offline
// recognition, the tiny model downloaded from 127.0.0.1 (the test model with
// its digest injected), the microphone test with speech played into the
// virtual microphone, the features, the end; then a second start that opens
// no onboarding window. And a first start with no route to the model host
// and the cloud chosen, which goes on without the offline model to the end.
//
// The wizard's step is read off the screen: the stepper lights one more dot
// per step. With ORLISK_UI_SHOTS set (the screenshot folder of every test),
// a PNG of the window is saved there at every step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/models/model_catalog.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/http_server.h"
#include "support/process.h"
#include "support/screen_capture.h"
#include "support/speech_loop.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::run_command;
using test::shell_quote;
using test::wait_until;

const fs::path kTestModel = fs::path(ORLISK_SHARED_DIR) / "models" / "for-tests-ggml-tiny.bin";
const char* kWizardTitle = "Орлиск — Добро пожаловать";
const char* kOverlayTitle = "Orlisk Overlay";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
// 40 ms, with its length announced.
class ModelHost {
 public:
  explicit ModelHost(std::string body)
      : body_(std::move(body)),
        server_([this](const test::HttpRequest& req, test::HttpConnection& c) {
          if (req.target != "/ggml-tiny-q5_1.bin") {
            c.respond(404, "not here");
            return;
          }
          std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " + std::to_string(body_.size()) +
                             "\r\nConnection: close\r\n\r\n";
          if (!c.write(head)) return;
          for (std::size_t at = 0; at < body_.size(); at += kChunk) {
            if (!c.write(std::string_view(body_).substr(at, kChunk))) return;
            sent_ = at + kChunk;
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
  // Where the card's main button starts, in window pixels from the top: the
  // first of 20 rows with a bar of the brand gradient across half the window
  // (the progress bar's fill is far thinner, and empty when a download fails
  // at once). -1 when there is none.
  int main_button_top() const {
    auto g = test::window_geometry(kWizardTitle);
    if (!g) return -1;
    const int top = 200;
    auto img = test::capture_screen(g->x, g->y + top, g->width, g->height - top);
    if (!img) return -1;
    int first = -1, rows = 0;
    for (int y = 0; y < img->height; ++y) {
      int run = 0, best = 0;
      for (int x = 0; x < img->width; ++x) {
        test::Rgb p = img->at(x, y);
        run = (p.g >= 130 && p.b >= 170 && p.r <= 120) ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best < img->width / 2) continue;
      if (rows++ == 0) first = y;
      if (rows >= 20) return top + first;
    }
    return -1;
  }
  // A step taller than the window scrolls its main button into view, which
  // moves the stepper up: then Home scrolls back to the top (the focus stays
  // on the button).
  bool wait_for_step(int n, std::chrono::seconds limit = 30s) const {
    auto seen = [&] {
      int lit = lit_steps();
      if (lit == 0 && keys("Home")) lit = lit_steps();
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
    if (!std::getenv("DISPLAY") || !test::have_program("xdotool") ||
        !test::have_program("espeak-ng") || !test::have_program("paplay")) {
      GTEST_SKIP() << "needs the test desktop (scripts/with-desktop) with xdotool, espeak-ng and paplay";
    }
    if (!fs::exists(kTestModel)) GTEST_SKIP() << kTestModel << " is missing";
  }
  std::unique_ptr<test::Process> launch(const std::string& model_url) {
    auto digest = file_sha256_hex(kTestModel);
    EXPECT_TRUE(digest);
    return std::make_unique<test::Process>(
        std::vector<std::string>{ORLISK_BINARY_DIR "/orlisk_with_test_models"},
        std::map<std::string, std::string>{{"APPDATA", appdata.path().string()},
                                           {"NO_COLOR", "1"},
                                           {"ORLISK_LOG", "info"},
                                           {"ORLISK_TEST_MODEL_URL", model_url},
                                           {"ORLISK_TEST_MODEL_SHA256", digest ? *digest : ""},
                                           {"ORLISK_TEST_MODEL_BYTES",
                                            std::to_string(fs::file_size(kTestModel))}});
  }
  std::string log_text() const {
    std::string all;
    if (!fs::exists(dir / "logs")) return all;
    for (auto& e : fs::directory_iterator(dir / "logs")) all += read_file(e.path());
    return all;
  }
  bool logged(const std::string& needle) const { return log_text().find(needle) != std::string::npos; }

  // A Russian phrase spoken by espeak-ng into a WAV file of `work`.
  fs::path speech(const test::TempDir& work) const {
    fs::path wav = work.path() / "speech.wav";
    EXPECT_TRUE(run_command("espeak-ng -v ru -s 140 -w " + shell_quote(wav.string()) +
                            " 'проверка микрофона, раз, два, три'"));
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
// model download, which fails at once. The wizard used to stop there with
// only "Повторить": closing the window left onboarding_completed false and
// the wizard came back at every start. Now the card offers to go on without
// the offline model; the microphone is then tested alone.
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

  // The download fails; its card comes back with "Повторить" focused,
  // then "Продолжить без офлайн-модели" and "Назад". Its main button is on
  // the screen, well above where "Далее" sat under the three choices.
  ASSERT_TRUE(wait_long([&] {
    int top = wizard.main_button_top();
    return top > 0 && (next_top < 0 || top < next_top - 60);
  }, 30s)) << log_text();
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

}  // namespace
}  // namespace orlisk
