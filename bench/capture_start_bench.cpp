// Time from start_capture to the first captured samples on the default
// microphone. The hold threshold is 150 ms, so recording must really begin
// well within ~100 ms. Needs a sound server (run under scripts/with-desktop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/audio/audio_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts, waits (at most 5 s) for samples, stops; the seconds to the first
// samples, or a negative value when none came.
double start_to_first_samples(orlisk::AudioCapture& capture) {
  const auto t0 = Clock::now();
  if (!capture.start_capture()) return -1;
  double seconds = -1;
  while (Clock::now() - t0 < 5s) {
    if (!capture.take_samples().empty()) {
      seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(200us);
  }
  capture.stop_capture();
  return seconds;
}

void BM_CaptureStartToFirstSamples(benchmark::State& state) {
  if (!std::getenv("PULSE_SERVER")) {
    state.SkipWithError("no sound server: run under scripts/with-desktop");
    return;
  }
  orlisk::AudioCapture capture;
  // The server wakes an idle source once (about 2 s on the test desktop's
  // null sink); that is not part of a dictation's start.
  start_to_first_samples(capture);
  for (auto _ : state) {
    const double s = start_to_first_samples(capture);
    if (s < 0) {
      state.SkipWithError("no samples within 5 s");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_CaptureStartToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
