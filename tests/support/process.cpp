/*
 * Spawns a child with a merged environment, then polls for its end. Everything that asks about the
 * child goes through wait_for_exit, which reaps it once and remembers the code in code_; running,
 * signal and the destructor rely on that.
 */
#include "support/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace orlisk::test {

Process::Process(std::vector<std::string> argv, std::map<std::string, std::string> env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Applied after the inherited variables, so an entry of env replaces one of the same name.
  for (auto& [k, v] : env) all[k] = v;
  std::vector<std::string> env_strings;
  for (auto& [k, v] : all) env_strings.push_back(k + "=" + v);
  // These hold pointers into env_strings and argv, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
}

Process::~Process() {
  // A reaped child's id may already belong to another process, so it must not be signalled.
  if (pid_ <= 0 || code_) return;
  ::kill(pid_, SIGTERM);
  if (!wait_for_exit(std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(5));
  }
}

std::optional<int> Process::wait_for_exit(std::chrono::milliseconds bound) {
  if (code_ || pid_ <= 0) return code_;
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A child ended by SIGTERM (15) gives 143.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return code_;
    }
    // Checked after the poll, so a bound of zero still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Process::running() { return pid_ > 0 && !wait_for_exit(std::chrono::milliseconds(0)); }

bool Process::signal(int sig) { return running() && ::kill(pid_, sig) == 0; }

}  // namespace orlisk::test
