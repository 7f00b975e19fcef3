// The program's memory over many dictations.
//
// BM_DictationMemory/<n>: the program as it ships (build/orlisk, onboarding
// done, the cloud first) on the test desktop dictates n times into a focused
// GTK window: the hotkey held with physical-looking key events while speech
// plays into the virtual microphone, recognition by a stand-in for the cloud
// on 127.0.0.1, the text stages, the history in orlisk.db (which reaches its
// 200 rows after 200 dictations) and the paste. Each dictation is waited for
// through the program's log ("text injected") before the next begins.
//
// Counters: rss_start_mib (once the program is up and has dictated once),
// rss_warm_mib (after the first 100 dictations), rss_end_mib (after all n),
// growth_mib (end minus warm: goal under 2 MiB for 1,000 dictations),
// growth_kib_per_dictation (the same per dictation after the warm-up),
// web_rss_end_mib (the web content process of the overlay, beside it), and
// dictations (how many were pasted), missed (dictations tried again: a
// press and release that a loaded machine delivered as a tap). The resident
// size is VmRSS of /proc/PID/status, read after the program has been idle
// for 2 s. It takes about a second per dictation.
//
// BM_OverlayEvents/<n>: the part of a dictation that once grew the program
// by every event, alone and quicker: n input-level events (one per 10 ms of
// recording) sent to the real overlay page of this process, in bursts as
// the dictation loop sends them. Counters: rss_growth_mib (this process's
// resident memory after the last burst minus after the first; goal under
// 1 MiB for 30,000 events) and heap_growth_mib (the same for the main
// arena's bytes in use).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "app/overlay/overlay_controller.h"
#include "app/overlay/overlay_window_shell.h"
#include "core/config.h"
#include "support/app_runner.h"
#include "support/fake_keyboard.h"
#include "support/held_keys.h"
#include "support/http_server.h"
#include "support/proc_files.h"
#include "support/process.h"
#include "support/program_home.h"
#include "support/speech_file.h"
#include "support/speech_loop.h"
#include "support/target_window.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWarmUp = 100;
constexpr int kMaxMissed = 20;
const std::string kSpoken = "проверка связи";

// The program's web content process (the overlay's), or 0.
pid_t web_process_of(pid_t pid) {
  for (pid_t child : test::child_pids(pid)) {
    if (test::is_web_process(child)) return child;
  }
  return 0;
}

// Counts a phrase in the program's daily logs, reading only what was
// appended since the last call.
class LogCounter {
 public:
  LogCounter(fs::path folder, std::string needle)
      : folder_(std::move(folder)), needle_(std::move(needle)) {}

  std::size_t count() {
    if (!fs::exists(folder_)) return total_;
    for (auto& e : fs::directory_iterator(folder_)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::uintmax_t& read = read_[e.path()];
      in.seekg(static_cast<std::streamoff>(read));
      std::string line;
      // Only whole lines: a line still being written is read next time.
      while (std::getline(in, line) && !in.eof()) {
        read += line.size() + 1;
        if (line.find(needle_) != std::string::npos) ++total_;
      }
    }
    return total_;
  }

 private:
  fs::path folder_;
  std::string needle_;
  std::map<fs::path, std::uintmax_t> read_;
  std::size_t total_ = 0;
};

bool wait_for(const std::function<bool()>& cond, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void BM_DictationMemory(benchmark::State& state) {
  if (auto why = test::speech_desktop_missing()) {
    state.SkipWithError(why->c_str());
    return;
  }
  const int dictations = static_cast<int>(state.range(0));
  test::TempDir appdata;
  const fs::path speech = appdata.path() / "speech.wav";
  if (!test::speak_to_file(speech, kSpoken)) {
    state.SkipWithError("espeak-ng failed");
    return;
  }
  // Transcriptions are answered with the spoken text; nothing is kept.
  test::TestHttpServer cloud(test::transcription_answer(kSpoken));
  AppConfig config = test::cloud_first_settings(cloud.url(""));
  config.rewrite_enabled = false;
  if (!test::save_settings_in(appdata.path(), config)) {
    state.SkipWithError("cannot write the settings file");
    return;
  }
  test::TargetWindow window;
  test::FakeKeyboard keyboard;
  if (!window.focused() || !keyboard.ok()) {
    state.SkipWithError("no focused window or no keyboard device on this display");
    return;
  }
  const unsigned ctrl = test::keycode_of("Control_L");
  const unsigned win = test::keycode_of("Super_L");
  const fs::path logs = test::logs_in(appdata.path());
  LogCounter hooked(logs, "keyboard hook installed");
  LogCounter injected(logs, "text injected");

  for (auto _ : state) {
    test::Process program({ORLISK_BINARY_DIR "/orlisk"},
                          test::program_env(appdata.path(), {{"STT_PROXY_TOKEN", "bench-token"}}));
    test::SpeechLoop speaking(speech);
    double start = 0, warm = 0, end = 0, web_end = 0;
    int done = 0, missed = 0;
    std::string error;
    window.run_worker([&] {
      if (!program.started() || !wait_for([&] { return hooked.count() > 0; }, 30s)) {
        error = "the program did not install its hotkey hook";
        return;
      }
      auto idle_rss = [&] {
        std::this_thread::sleep_for(2s);
        return test::status_mib(program.pid(), "VmRSS");
      };
      for (int i = 0; i < dictations; ++i) {
        const std::size_t before = injected.count();
        keyboard.key(ctrl, true);
        std::this_thread::sleep_for(20ms);
        keyboard.key(win, true);
        std::this_thread::sleep_for(600ms);
        keyboard.key(win, false);
        std::this_thread::sleep_for(20ms);
        keyboard.key(ctrl, false);
        if (!wait_for([&] { return injected.count() > before; }, 15s)) {
          // Rare on a loaded machine (a press and release seen as a tap);
          // the dictation is tried again, up to a bound.
          if (++missed > kMaxMissed) {
            error = std::to_string(missed) + " dictations were not pasted";
            return;
          }
          --i;
          continue;
        }
        ++done;
        if (done == 1) start = idle_rss();
        if (done == kWarmUp) warm = idle_rss();
      }
      end = idle_rss();
      web_end = test::status_mib(web_process_of(program.pid()), "VmRSS");
    });
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["dictations"] = done;
    state.counters["missed"] = missed;
    state.counters["rss_start_mib"] = start;
    state.counters["rss_warm_mib"] = warm;
    state.counters["rss_end_mib"] = end;
    state.counters["growth_mib"] = end - warm;
    state.counters["growth_kib_per_dictation"] =
        done > kWarmUp ? (end - warm) * 1024.0 / (done - kWarmUp) : 0;
    state.counters["web_rss_end_mib"] = web_end;
  }
}
BENCHMARK(BM_DictationMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

double heap_in_use_mib() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void BM_OverlayEvents(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display");
    return;
  }
  const int events = static_cast<int>(state.range(0));
  constexpr int kBursts = 10;
  shell::App app = shell::App::create({.app_id = test::unique_app_id("overlay-events-bench")});
  double rss_growth = 0, heap_growth = 0;
  test::run_app_test(app, [&](shell::App& a) {
    auto overlay = OverlayController::create(make_shell_overlay_host(a));
    overlay->set_overlay_state(OverlayState::Recording, 0.0f);
    std::this_thread::sleep_for(3s);  // the page loads and subscribes
    for (auto _ : state) {
      double rss0 = 0, heap0 = 0;
      for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < events / kBursts; ++i) {
          overlay->emit_overlay_level(0.2f + static_cast<float>(i % 10) * 0.05f);
          if (i % 20 == 0) std::this_thread::sleep_for(10ms);  // a batch per UI pass
        }
        std::this_thread::sleep_for(1s);  // the UI thread has sent them all
        if (burst == 0) {
          rss0 = test::status_mib(getpid(), "VmRSS");
          heap0 = heap_in_use_mib();
        }
      }
      rss_growth = test::status_mib(getpid(), "VmRSS") - rss0;
      heap_growth = heap_in_use_mib() - heap0;
    }
  });
  state.counters["rss_growth_mib"] = rss_growth;
  state.counters["heap_growth_mib"] = heap_growth;
}
BENCHMARK(BM_OverlayEvents)->Arg(30000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orlisk
