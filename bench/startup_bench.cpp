// Start-up and idle cost of the real program on the test desktop
// (scripts/run-benches runs this inside it), with onboarding done so that
// only the overlay window opens: the time from launch until both the tray
// menu (on the session bus) and the overlay window (on X) are up; after 30 s
// of idling the CPU used over ten seconds; and the memory of Orlisk and its
// WebKit processes (RSS and PSS from /proc/PID/smaps_rollup, and the number
// of web content processes) in three states: the overlay alone; the
// overlay and the settings window (opened by a second launch, as a user
// would); and after the settings window was closed.
//
// Goals: total PSS at most 100 MiB and RSS at most 300 MiB with the overlay
// alone; never more than one web content process; idle CPU under 1 %. PSS
// splits shared pages between every process that maps them, so on a
// machine where other WebKit programs run it comes out lower than on a
// quiet one. Beside it the same figures for one bare WebKit view of an
// empty page (bench/programs/bare_web_view.cpp): what any web page costs.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/settings_file.h"
#include "support/command.h"
#include "support/proc_files.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

// Last: Xlib defines Status as a macro.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using orlisk::test::read_file;

constexpr const char* kSettingsTitle = "Орлиск — Настройки";

bool command_ok(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

bool wait_for(const std::function<bool()>& cond, std::chrono::seconds bound) {
  auto t0 = Clock::now();
  while (Clock::now() - t0 < bound) {
    if (cond()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The X window with exactly this title, if one is mapped.
std::optional<unsigned long> window_titled(const std::string& title) {
  auto out = orlisk::test::run_command("xdotool search --name " +
                                       orlisk::test::shell_quote("^" + title + "$"));
  if (!out || out->empty()) return std::nullopt;
  return std::stoul(*out);
}

// Asks the window to close as its frame's close button does.
bool close_window(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XCloseDisplay(d);
  return sent;
}

// The process and its descendants (WebKit's web and network processes).
std::vector<pid_t> family(pid_t root) {
  std::vector<pid_t> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (pid_t child : orlisk::test::child_pids(out[i])) out.push_back(child);
  }
  return out;
}

double cpu_seconds(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15; ++i) {
    rest >> field;
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// One "Name:  value kB" line of smaps_rollup, in MiB.
double rollup_mib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

struct Memory {
  double rss = 0, pss = 0;
  int web_processes = 0;
};

Memory memory_of(pid_t root) {
  Memory m;
  for (pid_t p : family(root)) {
    m.rss += rollup_mib(p, "Rss");
    m.pss += rollup_mib(p, "Pss");
    if (orlisk::test::is_web_process(p)) ++m.web_processes;
  }
  return m;
}

void report(benchmark::State& state, const std::string& prefix, const Memory& m) {
  state.counters[prefix + "_rss_mib"] = m.rss;
  state.counters[prefix + "_pss_mib"] = m.pss;
  state.counters[prefix + "_web_processes"] = m.web_processes;
}

pid_t launch(const std::string& appdata, std::string exe = ORLISK_BINARY_DIR "/orlisk") {
  std::string env_appdata = "APPDATA=" + appdata;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env_appdata.data());
  envp.push_back(nullptr);
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

void BM_StartupAndIdle(benchmark::State& state) {
  for (auto _ : state) {
    orlisk::test::TempDir appdata;
    orlisk::AppConfig config = orlisk::default_config();
    config.onboarding_completed = true;
    auto saved = orlisk::save_config_to(appdata.path() / "Orlisk" / "config.json", config);
    if (!saved) {
      state.SkipWithError("cannot write the settings file");
      return;
    }
    auto t0 = Clock::now();
    pid_t pid = launch(appdata.path().string());
    if (pid < 0) {
      state.SkipWithError("cannot start orlisk");
      return;
    }
    auto stop = [&](const char* error) {
      kill(pid, error ? SIGKILL : SIGTERM);
      waitpid(pid, nullptr, 0);
      if (error) state.SkipWithError(error);
    };
    bool up = wait_for(
        [] {
          return window_titled("Orlisk Overlay") &&
                 command_ok("gdbus call --session --dest com.orlisk.app --object-path "
                            "/org/ayatana/NotificationItem/orlisk_main/Menu --method "
                            "com.canonical.dbusmenu.GetLayout -- 0 0 '[]'");
        },
        30s);
    double startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!up) return stop("tray and overlay did not come up");

    // The overlay alone, idle.
    std::this_thread::sleep_for(30s);
    auto procs = family(pid);
    double cpu0 = 0, cpu1 = 0;
    for (pid_t p : procs) cpu0 += cpu_seconds(p);
    std::this_thread::sleep_for(10s);
    for (pid_t p : procs) cpu1 += cpu_seconds(p);
    Memory overlay = memory_of(pid);

    // A second launch hands over: the running one opens its settings.
    pid_t second = launch(appdata.path().string());
    if (second > 0) waitpid(second, nullptr, 0);
    std::optional<unsigned long> settings;
    if (!wait_for([&] { return (settings = window_titled(kSettingsTitle)).has_value(); }, 30s)) {
      return stop("the settings window did not open");
    }
    std::this_thread::sleep_for(10s);
    Memory with_settings = memory_of(pid);

    if (!close_window(*settings) || !wait_for([] { return !window_titled(kSettingsTitle); }, 30s)) {
      return stop("the settings window did not close");
    }
    std::this_thread::sleep_for(10s);
    Memory closed = memory_of(pid);

    state.counters["startup_ms"] = startup_ms;
    state.counters["idle_cpu_pct"] = (cpu1 - cpu0) / 10.0 * 100.0;
    state.counters["processes"] = double(procs.size());
    report(state, "overlay", overlay);
    report(state, "settings", with_settings);
    report(state, "closed", closed);
    stop(nullptr);
  }
}
BENCHMARK(BM_StartupAndIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one WebKit view of an empty page costs here, made as the program
// makes its views, after the same 30 s of idling: the floor under the
// overlay's figures while the overlay is a web page.
void BM_BareWebView(benchmark::State& state) {
  for (auto _ : state) {
    orlisk::test::TempDir appdata;
    pid_t pid = launch(appdata.path().string(), ORLISK_BARE_WEB_VIEW);
    if (pid < 0) {
      state.SkipWithError("cannot start the bare web view");
      return;
    }
    if (!wait_for([] { return window_titled("Bare web view").has_value(); }, 30s)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("the bare web view did not come up");
      return;
    }
    std::this_thread::sleep_for(30s);
    Memory bare = memory_of(pid);
    state.counters["processes"] = double(family(pid).size());
    report(state, "bare", bare);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_BareWebView)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
