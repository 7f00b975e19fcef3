// The local engine against whisper.cpp's own whisper-cli: recognition of
// ../shared/audio/jfk.wav with the tiny test model on the same thread count
// and context settings (no GPU, no flash attention), decoding parameters
// matched (greedy, best of 1, no temperature fallback,
// non-speech tokens suppressed, the same language and prompt).
//
// BM_LocalVsCli runs both in each iteration, each loading the model and
// recognising once (a fresh engine; a fresh whisper-cli process), and
// reports the wall times and their ratio (local / cli; the goal is within
// 5% of 1.0). BM_ModelLoad and BM_TranscribeWarm split the engine's time
// into loading and recognising. engine_peak_mb is the process's high-water
// resident memory less what it held before the first engine was built.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/models/model_files.h"
#include "app/stt/local/local_stt.h"
#include "support/wav_file.h"

extern char** environ;

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kThreads = "4";
const fs::path kShared = ORLISK_SHARED_DIR;
const fs::path kModel = kShared / "models" / "for-tests-ggml-tiny.bin";
const fs::path kAudio = kShared / "audio" / "jfk.wav";

// A /proc/self/status memory line ("VmHWM:", "VmRSS:") in MiB.
double status_mb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key)) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return 0;
}

// The test model in a private models directory under its catalogue entry.
struct Fixture {
  fs::path dir;
  std::shared_ptr<ModelFiles> files;
  std::vector<std::int16_t> samples;
  double baseline_mb = status_mb("VmRSS:");
  bool ok = false;

  Fixture() {
    if (!fs::exists(kModel) || !fs::exists(kAudio)) return;
    ::setenv("ORLISK_THREADS", kThreads, 1);
    std::string templ = (fs::temp_directory_path() / "orlisk-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) return;
    dir = templ;
    fs::copy_file(kModel, dir / "tiny.bin");
    auto digest = file_sha256_hex(dir / "tiny.bin");
    if (!digest) return;
    ModelCatalog cat;
    for (auto size : kAllSttModelSizes) {
      cat[static_cast<std::size_t>(size)] = {size, "tiny.bin", "http://127.0.0.1:9/none", *digest};
    }
    files = std::make_shared<ModelFiles>(cat, [d = dir] { return d; });
    auto wav = test::read_wav_pcm16(kAudio);
    if (!wav) return;
    samples = std::move(wav->samples);
    ok = true;
  }
  ~Fixture() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::unique_ptr<LocalStt> engine() const {
    LocalSttOptions o;
    o.files = files;
    return std::make_unique<LocalStt>(SttConfig{SttModelSize::Tiny, LanguageHint::Ru, false, false},
                                      o);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Runs whisper-cli with the engine's decoding parameters (timestamps are
// decoded but not printed, as in the engine); its wall time in seconds, or a
// negative time when it failed.
double run_cli() {
  std::vector<std::string> args = {
      ORLISK_WHISPER_CLI, "-m", kModel.string(), "-f", kAudio.string(), "-t", kThreads,
      "-bs", "1", "-bo", "1", "-nf", "-sns", "-nth", "0.55", "-et", "2.4", "-lpt", "-1.0",
      "-l", "ru", "--prompt", "Диктовка на русском языке.", "-np", "-ng", "-nfa"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return secs;
}

void BM_LocalVsCli(benchmark::State& state) {
  const auto& f = fixture();
  if (!f.ok) {
    state.SkipWithError("test model or jfk.wav absent under ../shared");
    return;
  }
  double local_total = 0;
  double cli_total = 0;
  double load_total = 0;
  double run_total = 0;
  bool cli_first = false;
  for (auto _ : state) {
    // Alternating the order spreads drifts in machine load over both sides.
    cli_first = !cli_first;
    double cli_secs = cli_first ? run_cli() : 0;
    auto start = Clock::now();
    auto stt = f.engine();
    auto loaded = stt->ensure_model();
    auto mid = Clock::now();
    auto t = stt->transcribe_local(f.samples);
    auto ran = Clock::now();
    stt.reset();
    local_total += std::chrono::duration<double>(Clock::now() - start).count();
    load_total += std::chrono::duration<double>(mid - start).count();
    run_total += std::chrono::duration<double>(ran - mid).count();
    if (!loaded) {
      state.SkipWithError(loaded.error().chain().c_str());
      return;
    }
    if (!cli_first) cli_secs = run_cli();
    if (!t) {
      state.SkipWithError(t.error().chain().c_str());
      return;
    }
    if (cli_secs < 0) {
      state.SkipWithError("whisper-cli failed");
      return;
    }
    cli_total += cli_secs;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["local_s"] = local_total / n;
  state.counters["cli_s"] = cli_total / n;
  state.counters["local_load_s"] = load_total / n;
  state.counters["local_run_s"] = run_total / n;
  state.counters["ratio"] = local_total / cli_total;
  state.counters["engine_peak_mb"] = status_mb("VmHWM:") - f.baseline_mb;
}
BENCHMARK(BM_LocalVsCli)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelLoad(benchmark::State& state) {
  const auto& f = fixture();
  if (!f.ok) {
    state.SkipWithError("test model absent under ../shared");
    return;
  }
  for (auto _ : state) {
    auto stt = f.engine();
    auto s = stt->ensure_model();
    if (!s) state.SkipWithError(s.error().chain().c_str());
  }
}
BENCHMARK(BM_ModelLoad)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TranscribeWarm(benchmark::State& state) {
  const auto& f = fixture();
  if (!f.ok) {
    state.SkipWithError("test model or jfk.wav absent under ../shared");
    return;
  }
  auto stt = f.engine();
  if (!stt->ensure_model()) {
    state.SkipWithError("model did not load");
    return;
  }
  for (auto _ : state) {
    auto t = stt->transcribe_local(f.samples);
    if (!t) state.SkipWithError(t.error().chain().c_str());
  }
  state.counters["audio_s"] = static_cast<double>(f.samples.size()) / 16000.0;
}
BENCHMARK(BM_TranscribeWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orlisk
