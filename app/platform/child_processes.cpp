#include "app/platform/child_processes.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace orlisk {
namespace {

// The state letter and parent of /proc/<pid>/stat: "pid (comm) S ppid ...",
// where comm may itself hold spaces and parentheses.
bool read_stat(const std::filesystem::path& file, char& state, pid_t& parent) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return false;
  state = text[close + 2];
  const char* at = text.data() + close + 4;
  return std::from_chars(at, text.data() + text.size(), parent).ec == std::errc();
}

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::vector<ChildProcess> child_processes() {
  std::vector<ChildProcess> out;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    char state = 0;
    pid_t parent = 0;
    if (read_stat(it->path() / "stat", state, parent) && parent == self) {
      out.push_back({pid, state == 'Z'});
    }
  }
  return out;
}

int end_child_processes(std::chrono::milliseconds limit, const std::function<void()>& pump) {
  using Clock = std::chrono::steady_clock;
  // A child that stays a zombie this long has nobody watching it (GLib's
  // worker reaps the ones it spawned at once); reaping it earlier would
  // take the exit status from under its watcher.
  constexpr auto kUnwatched = std::chrono::milliseconds(200);
  const auto start = Clock::now();
  std::map<pid_t, Clock::time_point> zombie_since;
  bool asked = false;
  for (;;) {
    auto children = child_processes();
    if (children.empty()) return 0;
    const auto now = Clock::now();
    if (now - start >= limit) {
      int killed = 0;
      for (const auto& c : children) {
        if (!c.zombie && ::kill(c.pid, SIGKILL) == 0) ++killed;
      }
      // Killed children end at once; reap them and any zombie left, for a
      // short while at most (a child stuck in the kernel cannot be waited
      // for).
      const auto until = Clock::now() + std::chrono::milliseconds(300);
      while (Clock::now() < until) {
        auto left = child_processes();
        if (left.empty()) break;
        for (const auto& c : left) {
          if (c.zombie) reap(c.pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return killed;
    }
    if (!asked && now - start >= limit / 2) {
      asked = true;
      for (const auto& c : children) {
        if (!c.zombie) ::kill(c.pid, SIGTERM);
      }
    }
    for (const auto& c : children) {
      if (!c.zombie) continue;
      auto [it, fresh] = zombie_since.try_emplace(c.pid, now);
      if (!fresh && now - it->second >= kUnwatched) reap(c.pid);
    }
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace orlisk
