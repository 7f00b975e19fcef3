// The dictation engine's own cost.
//
// BM_ReleaseToText: one recording from the hotkey's release to the text in a
// focused GTK window, through the real pipeline: silence trimming, the
// router with the cloud client against a stand-in on 127.0.0.1 that answers
// at once, the spoken commands and post-processor, the history in a real
// orlisk.db, and the X11 clipboard paste. The counter outside_ms is the
// median over the runs of the time spent outside recognition, without the
// paste's fixed waits (50 ms before Ctrl+V, 300 ms before the clipboard is
// put back). Goal: under 50 ms. outside_keys_ms also leaves out the three
// 10 ms pauses between the paste's key events, which are fixed as well.
//
// BM_IdleEngine: the CPU the running engine takes while nobody dictates (the
// 10 ms loop, and the 120 ms hover tracker querying the real overlay window
// on the webview layer), in percent of one core of this process. Goal:
// under 1 %.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/db/db.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/engine_adapters.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/overlay/overlay_window_shell.h"
#include "app/platform/x11/x11_key_sender.h"
#include "support/app_runner.h"
#include "support/engine_parts.h"
#include "support/env_var.h"
#include "support/script_http_server.h"
#include "support/stand_in_pipeline.h"
#include "support/target_window.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFixedWaitsMs = 350.0;
constexpr double kKeyPausesMs = 30.0;

// Times every recognition so that it can be taken out of the total.
class TimedRecognizer : public SpeechRecognizer {
 public:
  explicit TimedRecognizer(std::shared_ptr<SpeechRecognizer> inner) : inner_(std::move(inner)) {}
  Result<Transcript> route_transcription(std::span<const std::int16_t> s, std::uint64_t ms) override {
    auto t0 = Clock::now();
    Result<Transcript> r = inner_->route_transcription(s, ms);
    last_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return r;
  }
  bool cloud_available() override { return inner_->cloud_available(); }
  std::string configured_model_name() override { return inner_->configured_model_name(); }
  double last_ms = 0;

 private:
  std::shared_ptr<SpeechRecognizer> inner_;
};

std::vector<std::int16_t> speech_like(std::size_t seconds) {
  std::vector<std::int16_t> s(seconds * 16000);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i / 18) % 2 ? 6000 : -6000;
  return s;
}

void BM_ReleaseToText(benchmark::State& state) {
  test::TargetWindow window;
  if (!window.focused()) {
    state.SkipWithError("no display with a focusable window");
    return;
  }
  test::TempDir dir;
  test::EnvVar token("STT_PROXY_TOKEN", "bench-token");
  test::ScriptHttpServer cloud;
  AppConfig config = default_config();
  config.stt.quality_mode = true;  // the cloud first
  config.rewrite_enabled = false;
  config.api_base_url = cloud.base_url();
  auto router = test::router_to_cloud(config);
  auto timed = std::make_shared<TimedRecognizer>(
      std::make_shared<RouterRecognizer>(router, config.stt.model));
  std::shared_ptr<Db> db = *Db::open_path(dir.path() / "orlisk.db");
  test::OverlayRecorder overlay;
  auto pipeline = test::make_pipeline(
      {.recognizer = timed,
       .rewriter = std::make_shared<ClientRewriter>(router),
       .inserter = std::make_shared<KeySenderInserter>(std::make_unique<X11KeySender>()),
       .db = db,
       .overlay = overlay.controller()},
      config, test::stored_pairs(*db));
  const std::vector<std::int16_t> recording = speech_like(3);

  std::vector<double> outside;
  window.run_worker([&] {
    for (auto _ : state) {
      cloud.push({.body = R"({"text":"гитхаб это тест абзац второй"})"});
      auto t0 = Clock::now();
      pipeline->process_recording(recording, 3000);
      double total = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      outside.push_back(total - timed->last_ms - kFixedWaitsMs);
    }
  });
  std::sort(outside.begin(), outside.end());
  state.counters["outside_ms"] = outside.empty() ? 0 : outside[outside.size() / 2];
  state.counters["outside_keys_ms"] =
      outside.empty() ? 0 : outside[outside.size() / 2] - kKeyPausesMs;
  state.counters["outside_max_ms"] = outside.empty() ? 0 : outside.back();
  if (window.text().find("GitHub это тест") == std::string::npos) {
    state.SkipWithError("the text did not reach the window");
  }
}
BENCHMARK(BM_ReleaseToText)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_IdleEngine(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display");
    return;
  }
  shell::App app = shell::App::create({.app_id = test::unique_app_id("idle-bench")});
  double percent = 0;
  test::run_app_test(app, [&](shell::App& a) {
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    auto started = start_dictation_engine(
        EngineParts{
            .pipeline = {.recognizer = std::make_shared<test::ScriptedRecognizer>(),
                         .rewriter = std::make_shared<test::KeepingRewriter>(),
                         .inserter = std::make_shared<test::RecordingInserter>(),
                         .db = *Db::open_in_memory(),
                         .overlay = overlay},
            .capture = std::make_unique<MicrophoneSource>(),
            .pause = std::make_shared<PauseFlag>(false),
            .events = std::make_shared<HotkeyQueue>(),
            .hook = nullptr,
        },
        default_config());
    overlay->set_overlay_state(OverlayState::Active, 0.0f);  // the window and its hover tracker
    std::this_thread::sleep_for(std::chrono::seconds(2));      // let the page settle
    for (auto _ : state) {
      double c0 = cpu_seconds();
      auto t0 = Clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(5));
      double wall = std::chrono::duration<double>(Clock::now() - t0).count();
      percent = 100.0 * (cpu_seconds() - c0) / wall;
    }
    (*started)->stop();
  });
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleEngine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orlisk
