// Streaming dictation end to end on the test desktop: one long hold with
// three spoken sentences separated by 2.5 s pauses, played into the virtual
// microphone; a stand-in for the cloud on 127.0.0.1 that notes when each
// request arrives; the text stages, orlisk.db and the paste into a focused
// GTK window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/pause_flag.h"
#include "app/hotkey/hotkey_hook.h"
#include "app/startup/start_dictation_service.h"
#include "app/stt/router/stt_router.h"
#include "support/command.h"
#include "support/engine_parts.h"
#include "support/env_var.h"
#include "support/fake_keyboard.h"
#include "support/held_keys.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/speech_file.h"
#include "support/target_window.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct CloudReply {
  int status = 200;
  std::string text;  // the recognised text of a 200 answer
  std::chrono::milliseconds delay{0};
};

// The transcription service: answers requests in arrival order from a
// script, and notes when each arrived and how many were open at once.
class CloudStandIn {
 public:
  CloudStandIn()
      : server_([this](const test::HttpRequest&, test::HttpConnection& c) { serve(c); }) {}

  void push(CloudReply r) {
    std::lock_guard l(mu_);
    script_.push_back(std::move(r));
  }
  std::string base_url() const { return server_.url(""); }
  std::vector<Clock::time_point> arrivals() const {
    std::lock_guard l(mu_);
    return arrivals_;
  }
  int most_in_flight() const {
    std::lock_guard l(mu_);
    return most_in_flight_;
  }
  // Answers nothing until let_go() (or a minute has passed).
  void hold_answers() {
    std::lock_guard l(mu_);
    holding_ = true;
  }
  void let_go() {
    {
      std::lock_guard l(mu_);
      holding_ = false;
    }
    cv_.notify_all();
  }

 private:
  void serve(test::HttpConnection& c) {
    CloudReply r{500, ""};
    {
      std::unique_lock l(mu_);
      arrivals_.push_back(Clock::now());
      most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
      if (!script_.empty()) {
        r = script_.front();
        script_.pop_front();
      }
      cv_.wait_for(l, 60s, [&] { return !holding_; });
    }
    if (r.delay.count() > 0) c.wait_for_stop(r.delay);
    std::string body = r.status == 200 ? R"({"text":")" + r.text + R"("})"
                                       : R"({"error":"upstream down"})";
    {
      std::lock_guard l(mu_);
      --in_flight_;
    }
    c.respond(r.status, body, {"Content-Type: application/json"});
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool holding_ = false;                     // guarded by mu_
  std::deque<CloudReply> script_;           // guarded by mu_
  std::vector<Clock::time_point> arrivals_;  // guarded by mu_
  int in_flight_ = 0;                        // guarded by mu_
  int most_in_flight_ = 0;                   // guarded by mu_
  test::TestHttpServer server_;
};

const std::string kThreeSentences =
    "<speak>мы поедем завтра утром<break time=\"2500ms\"/>завтра утром в город"
    "<break time=\"2500ms\"/>и вернёмся вечером</speak>";
const std::string kOneSentence = "<speak>мы поедем завтра утром в город и вернёмся вечером</speak>";

class StreamingE2E : public ::testing::Test {
 protected:
  void start(const std::string& ssml) {
    if (auto why = test::speech_desktop_missing()) GTEST_SKIP() << *why;
    window_ = std::make_unique<test::TargetWindow>();
    if (!window_->focused()) GTEST_SKIP() << "the target window did not get the focus";
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    ctrl_ = test::keycode_of("Control_L");
    win_ = test::keycode_of("Super_L");
    speech_ = dir_.path() / "speech.wav";
    ASSERT_TRUE(test::speak_to_file(speech_, ssml, {.ssml = true}));

    AppConfig config = default_config();
    config.rewrite_enabled = false;
    config.streaming_enabled = true;
    config.api_base_url = cloud_.base_url();
    config.stt.quality_mode = true;  // the batch fallback goes to the cloud first
    router_ = test::router_to_cloud(config);
    db_ = *Db::open_path(dir_.path() / "orlisk.db");
    auto service = start_dictation_service(overlay_.controller(), pause_, router_, db_, config);
    ASSERT_TRUE(service) << service.error().chain();
    service_ = std::move(*service);
  }

  void TearDown() override {
    if (service_) service_->stop();
    test_reset_hotkey_hook_cell();
  }

  // Holds Ctrl+Win while the speech plays into the virtual microphone, and
  // returns the dictation's text once the overlay is back at rest.
  std::string dictate(const std::function<void()>& after_release = [] {}) {
    window_->run_worker([this, &after_release] {
      keyboard_.key(ctrl_, true);
      std::this_thread::sleep_for(30ms);
      keyboard_.key(win_, true);
      ASSERT_TRUE(overlay_.wait_for_state("recording"));
      // The virtual microphone delivers nothing for its first second or
      // so, and the gate takes its noise floor from the first frame: the
      // first word comes after a quiet moment, as when a person speaks.
      std::this_thread::sleep_for(2000ms);
      EXPECT_TRUE(test::run_command("paplay " + test::shell_quote(speech_.string())));
      // The monitor source runs behind the player: let the last word in,
      // but let go well inside the 1.5 s pause that closes a segment (the
      // speech file ends in silence of its own), or the last segment is
      // sent before the release.
      std::this_thread::sleep_for(400ms);
      released_ = Clock::now();
      keyboard_.key(win_, false);
      std::this_thread::sleep_for(30ms);
      keyboard_.key(ctrl_, false);
      after_release();
      // A streamed dictation can be done before we look: wait for the
      // rest state after the processing one, not for processing itself.
      auto deadline = Clock::now() + 30s;
      while (Clock::now() < deadline) {
        std::vector<std::string> s = overlay_.states();
        if (std::find(s.begin(), s.end(), "processing") != s.end() && s.back() == "active") break;
        std::this_thread::sleep_for(20ms);
      }
    });
    window_->spin_until([&] { return !window_->text().empty(); }, 2s);
    return window_->text();
  }

  // How many requests reached the stand-in before the hotkey was let go.
  std::size_t requests_before_release() const {
    auto a = cloud_.arrivals();
    return static_cast<std::size_t>(
        std::count_if(a.begin(), a.end(), [&](Clock::time_point t) { return t < released_; }));
  }

  void expect_history(const std::string& text) {
    std::vector<HistoryEntry> history = *db_->list_history(-1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].text, text);
    EXPECT_EQ(history[0].source, "cloud");
  }

  test::TempDir dir_;
  test::EnvVar token_{"STT_PROXY_TOKEN", "e2e-token"};
  CloudStandIn cloud_;
  std::unique_ptr<test::TargetWindow> window_;
  test::FakeKeyboard keyboard_;
  unsigned ctrl_ = 0;
  unsigned win_ = 0;
  fs::path speech_;
  Clock::time_point released_;
  std::shared_ptr<SttRouter> router_;
  std::shared_ptr<Db> db_;
  test::OverlayRecorder overlay_;
  std::shared_ptr<PauseFlag> pause_ = std::make_shared<PauseFlag>(false);
  std::unique_ptr<DictationService> service_;
};

TEST_F(StreamingE2E, SegmentsGoOutWhileSpeakingAndJoinWithoutSeamRepeats) {
  test::LogCapture log("info");
  start(kThreeSentences);
  cloud_.push({200, "мы поедем завтра утром"});
  cloud_.push({200, "завтра утром в город"});
  cloud_.push({200, "и вернёмся вечером"});
  std::string text = dictate();
  const std::string want = "Мы поедем завтра утром в город и вернёмся вечером.";
  EXPECT_EQ(text, want);
  EXPECT_EQ(cloud_.arrivals().size(), 3u);
  EXPECT_EQ(requests_before_release(), 2u) << "the first two sentences were sent while speaking";
  EXPECT_LE(cloud_.most_in_flight(), 10);
  expect_history(want);
  EXPECT_EQ(log.matching("streaming STT complete").size(), 1u);
  EXPECT_EQ(overlay_.states(),
            (std::vector<std::string>{"recording", "processing", "inserting", "active"}));
}

// One failed segment sends the whole recording down the batch path: the
// text is never pasted with a hole where the segment was.
TEST_F(StreamingE2E, FailedSegmentFallsBackToTheWholeRecording) {
  start(kThreeSentences);
  cloud_.push({200, "мы поедем завтра утром"});
  cloud_.push({500, ""});
  cloud_.push({200, "и вернёмся вечером"});
  cloud_.push({200, "вся запись целиком"});
  std::string text = dictate();
  EXPECT_EQ(text, "Вся запись целиком.");
  EXPECT_EQ(cloud_.arrivals().size(), 4u);
  EXPECT_EQ(requests_before_release(), 2u);
  EXPECT_LE(cloud_.most_in_flight(), 10);
  expect_history("Вся запись целиком.");
}

TEST_F(StreamingE2E, SegmentAnsweredAfterTheWaitFallsBackToTheWholeRecording) {
  test::LogCapture log("info");
  start(kThreeSentences);
  cloud_.push({200, "мы поедем завтра утром"});
  cloud_.push({200, "завтра утром в город"});
  cloud_.push({200, "и вернёмся вечером", 10s});
  cloud_.push({200, "вся запись целиком"});
  std::string text = dictate();
  EXPECT_EQ(text, "Вся запись целиком.");
  EXPECT_EQ(cloud_.arrivals().size(), 4u);
  EXPECT_EQ(log.matching("streaming finalize deadline hit; using partial result").size(), 1u);
  expect_history("Вся запись целиком.");
}

// Thirteen words with pauses between them, every answer held until a second
// after the release: the segments past the tenth wait for a permit instead
// of making an eleventh request at once. (The virtual microphone may miss
// the first word when the machine is busy; answers go by arrival, so the
// test counts requests rather than words.)
TEST_F(StreamingE2E, NeverMoreThanTenSegmentRequestsInFlight) {
  const std::vector<std::string> words = {"один",   "два",    "три",         "четыре", "пять",
                                          "шесть",  "семь",   "восемь",      "девять", "десять",
                                          "одиннадцать", "двенадцать", "тринадцать"};
  std::string ssml = "<speak>";
  for (std::size_t i = 0; i < words.size(); ++i) {
    ssml += (i ? "<break time=\"2000ms\"/>" : "") + words[i];
  }
  start(ssml + "</speak>");
  for (const std::string& w : words) cloud_.push({200, w});
  cloud_.hold_answers();
  std::string text = dictate([&] {
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(cloud_.arrivals().size(), 10u) << "the rest wait for a permit";
    cloud_.let_go();
  });
  std::size_t requests = cloud_.arrivals().size();
  EXPECT_GE(requests, 11u);
  EXPECT_EQ(cloud_.most_in_flight(), 10);
  // The first ten answers in segment order, capitalised; the later segments
  // took their permits in no fixed order, and so their answers too.
  std::string first_ten = "Один";
  for (std::size_t i = 1; i < 10; ++i) first_ten += " " + words[i];
  ASSERT_EQ(text.substr(0, first_ten.size() + 1), first_ten + " ");
  ASSERT_EQ(text.back(), '.');
  std::vector<std::string> rest;
  std::string tail = text.substr(first_ten.size() + 1, text.size() - first_ten.size() - 2);
  for (std::size_t at = 0; at <= tail.size();) {
    std::size_t space = std::min(tail.find(' ', at), tail.size());
    rest.push_back(tail.substr(at, space - at));
    at = space + 1;
  }
  std::sort(rest.begin(), rest.end());
  std::vector<std::string> want(words.begin() + 10, words.begin() + std::min(requests, words.size()));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rest, want);
  expect_history(text);
}

// Without a pause no segment closes while speaking: the one segment is sent
// at the release and spans the whole of the speech.
TEST_F(StreamingE2E, HoldWithoutAPauseSendsItsSpeechAtTheRelease) {
  start(kOneSentence);
  cloud_.push({200, "мы поедем завтра утром в город и вернёмся вечером"});
  std::string text = dictate();
  EXPECT_EQ(text, "Мы поедем завтра утром в город и вернёмся вечером.");
  EXPECT_EQ(cloud_.arrivals().size(), 1u);
  EXPECT_EQ(requests_before_release(), 0u);
  expect_history("Мы поедем завтра утром в город и вернёмся вечером.");
}

}  // namespace
}  // namespace orlisk
