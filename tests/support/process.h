// A child process for end-to-end tests: started with extra environment
// variables, waited for with a bound, killed (SIGTERM, then SIGKILL) when
// the test drops it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orlisk::test {

class Process {
 public:
  // Starts argv[0] (a path) with the current environment plus env.
  Process(std::vector<std::string> argv, std::map<std::string, std::string> env);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  // The process id; -1 when it did not start.
  pid_t pid() const { return pid_; }
  // The exit code once the process has ended within the bound (128+signal
  // for a signal); nothing when it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds bound);
  bool running();
  // Sends the signal; false when the process is not running.
  bool signal(int sig);

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

}  // namespace orlisk::test
