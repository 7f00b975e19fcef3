// Streaming dictation against the batch path: the time from the hotkey's
// release to the inserted text for a 30 s dictation in three segments
// (three bursts of syllables separated by 2 s pauses), with the cloud
// client talking to a stand-in on 127.0.0.1 that answers each request after
// a delay proportional to the audio it got.
//
// The user's speech is played into the session ten times faster than real
// time, and the stand-in takes 50 ms per second of audio (so a 10 s segment
// is answered in 0.5 s, well within the 1 s it takes to "speak" the next
// one). The counter release_ms is the median release-to-text time of each
// mode; BM_StreamingRatio reports streaming / batch as `ratio`. Goal:
// streaming needs about one segment's answer time after the release (a
// third of the batch time for three equal segments), not the whole
// recording's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/engine_adapters.h"
#include "app/dictation/stream_worker.h"
#include "app/stt/router/stt_router.h"
#include "app/stt/streaming/streaming_session.h"
#include "support/engine_parts.h"
#include "support/env_var.h"
#include "support/http_server.h"
#include "support/stand_in_pipeline.h"

namespace orlisk {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kAnswerMsPerAudioSecond = 50.0;
constexpr std::size_t kSpeedUp = 10;
constexpr std::size_t kRate = 16000;

// Syllables of 200 ms with 100 ms of quiet between them, as speech has:
// the gate's noise floor falls in the gaps, so long bursts stay speech.
void append_speech(std::vector<std::int16_t>& pcm, std::size_t seconds) {
  for (std::size_t i = 0; i < seconds * kRate; ++i) {
    bool voiced = (i % 4800) < 3200;
    std::int16_t a = voiced ? 8000 : 40;
    pcm.push_back((i / 18) % 2 ? a : static_cast<std::int16_t>(-a));
  }
}

std::vector<std::int16_t> thirty_seconds_in_three_segments() {
  std::vector<std::int16_t> pcm;
  append_speech(pcm, 9);
  pcm.insert(pcm.end(), 2 * kRate, 0);
  append_speech(pcm, 9);
  pcm.insert(pcm.end(), 2 * kRate, 0);
  append_speech(pcm, 8);
  return pcm;
}

struct Rig {
  Rig()
      : cloud([this](const test::HttpRequest& req, test::HttpConnection& c) {
          double audio_s = static_cast<double>(req.body.size()) / (2.0 * kRate);
          c.wait_for_stop(std::chrono::milliseconds(
              static_cast<long>(audio_s * kAnswerMsPerAudioSecond)));
          c.respond(200, R"({"text":"часть )" + std::to_string(++answers) + R"("})",
                    {"Content-Type: application/json"});
        }) {
    AppConfig config = default_config();
    config.stt.quality_mode = true;  // the batch path goes to the cloud first
    config.rewrite_enabled = false;
    config.api_base_url = cloud.url("");
    auto router = test::router_to_cloud(config);
    recognizer = std::make_shared<RouterRecognizer>(router, config.stt.model);
    pipeline = test::make_pipeline(
        {.recognizer = recognizer, .inserter = inserter, .overlay = overlay.controller()}, config);
  }

  std::atomic<int> answers{0};
  test::EnvVar token{"STT_PROXY_TOKEN", "bench-token"};
  test::TestHttpServer cloud;
  std::shared_ptr<RouterRecognizer> recognizer;
  std::shared_ptr<test::RecordingInserter> inserter = std::make_shared<test::RecordingInserter>();
  test::OverlayRecorder overlay;
  std::shared_ptr<DictationPipeline> pipeline;
};

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One dictation; returns the release-to-text time in ms.
double dictate(Rig& rig, const std::vector<std::int16_t>& pcm, bool streaming) {
  std::uint64_t duration_ms = pcm.size() * 1000 / kRate;
  if (!streaming) {
    auto t0 = Clock::now();
    rig.pipeline->process_recording(pcm, duration_ms);
    return ms_since(t0);
  }
  StreamingSession session([r = rig.recognizer](std::span<const std::int16_t> s) {
    return r->transcribe_segment(s);
  });
  // The loop's 10 ms passes, each carrying kSpeedUp passes' worth of audio.
  const std::size_t step = kRate / 100 * kSpeedUp;
  for (std::size_t at = 0; at < pcm.size(); at += step) {
    session.push_samples(std::span(pcm).subspan(at, std::min(step, pcm.size() - at)));
    std::this_thread::sleep_for(10ms);
  }
  auto t0 = Clock::now();
  process_streamed_recording(*rig.pipeline, session, {});
  return ms_since(t0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void run_mode(benchmark::State& state, bool streaming) {
  Rig rig;
  const std::vector<std::int16_t> pcm = thirty_seconds_in_three_segments();
  std::vector<double> times;
  for (auto _ : state) times.push_back(dictate(rig, pcm, streaming));
  state.counters["release_ms"] = median(times);
  if (rig.inserter->inserted().size() != times.size()) state.SkipWithError("a dictation inserted nothing");
}

void BM_ReleaseToTextStreaming(benchmark::State& state) { run_mode(state, true); }
void BM_ReleaseToTextBatch(benchmark::State& state) { run_mode(state, false); }
BENCHMARK(BM_ReleaseToTextStreaming)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReleaseToTextBatch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both modes alternately in one run, so that the ratio sees the same machine load.
void BM_StreamingRatio(benchmark::State& state) {
  Rig rig;
  const std::vector<std::int16_t> pcm = thirty_seconds_in_three_segments();
  std::vector<double> on;
  std::vector<double> off;
  for (auto _ : state) {
    on.push_back(dictate(rig, pcm, true));
    off.push_back(dictate(rig, pcm, false));
  }
  state.counters["streaming_ms"] = median(on);
  state.counters["batch_ms"] = median(off);
  state.counters["ratio"] = median(off) > 0 ? median(on) / median(off) : 0;
}
BENCHMARK(BM_StreamingRatio)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orlisk
