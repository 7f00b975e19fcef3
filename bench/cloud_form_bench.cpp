// Building the cloud request's WAV file: a 60 s dictation (the longest the
// router sends to the local engine first) and the 819 s upload limit. Both
// should stay far below the network time of the upload itself.
#include "app/stt/cloud/cloud_form.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_EncodeWav(benchmark::State& state) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(state.range(0)) * 16000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 31);
  for (auto _ : state) {
    auto wav = orlisk::encode_wav(samples);
    benchmark::DoNotOptimize(wav);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(samples.size() * 2));
}
BENCHMARK(BM_EncodeWav)->Arg(60)->Arg(819)->Unit(benchmark::kMillisecond);

}  // namespace
