// Start-up and idle cost of the real program on the test desktop
// (scripts/run-benches runs this inside it): the time from launch until
// both the tray menu (on the session bus) and the overlay window (on X) are
// up, then, after a minute of idling, the CPU used over ten seconds and the
// resident memory of Orlisk and its WebKit processes.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool command_ok(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The process and its descendants (WebKit's web and network processes).
std::vector<pid_t> family(pid_t root) {
  std::vector<pid_t> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto& e : std::filesystem::directory_iterator("/proc")) {
      std::string name = e.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(e.path() / "stat");
      std::string stat((std::istreambuf_iterator<char>(in)), {});
      auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (ppid == out[i]) out.push_back(std::stoi(name));
    }
  }
  return out;
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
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

double rss_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_StartupAndIdle(benchmark::State& state) {
  for (auto _ : state) {
    char tmpl[] = "/tmp/orlisk-bench-XXXXXX";
    std::string appdata = mkdtemp(tmpl);
    std::string env_appdata = "APPDATA=" + appdata;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(env_appdata.data());
    envp.push_back(nullptr);
    std::string exe = ORLISK_BINARY_DIR "/orlisk";
    char* argv[] = {exe.data(), nullptr};
    auto t0 = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start orlisk");
      return;
    }
    bool up = false;
    while (Clock::now() - t0 < std::chrono::seconds(30)) {
      if (command_ok("xdotool search --name '^Orlisk Overlay$'") &&
          command_ok("gdbus call --session --dest com.orlisk.app --object-path "
                     "/org/ayatana/NotificationItem/orlisk_main/Menu --method "
                     "com.canonical.dbusmenu.GetLayout -- 0 0 '[]'")) {
        up = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!up) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("tray and overlay did not come up");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
    auto procs = family(pid);
    double cpu0 = 0, cpu1 = 0, rss = 0;
    for (pid_t p : procs) cpu0 += cpu_seconds(p);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    for (pid_t p : procs) {
      cpu1 += cpu_seconds(p);
      rss += rss_mib(p);
    }
    state.counters["startup_ms"] = startup_ms;
    state.counters["idle_cpu_pct"] = (cpu1 - cpu0) / 10.0 * 100.0;
    state.counters["rss_mib"] = rss;
    state.counters["rss_orlisk_mib"] = rss_mib(pid);
    state.counters["processes"] = double(procs.size());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(appdata);
  }
}
BENCHMARK(BM_StartupAndIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
