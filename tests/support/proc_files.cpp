/*
 * Reads process facts from the text files under /proc. Each call reads afresh, so results are
 * snapshots, and processes may start or end between two calls.
 */
#include "support/proc_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/text_files.h"

namespace orlisk::test {
namespace {

std::filesystem::path proc(pid_t pid) { return "/proc/" + std::to_string(pid); }

}  // namespace

std::vector<pid_t> child_pids(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = e.path().filename();
    // Only all-digit names are process folders; this skips entries such as "self" and "meminfo".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The command name in parentheses may hold blanks: the fields follow
    // the last ')'.
    std::string stat = read_file(e.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // Skips the parenthesis and the blank after it: "42 (a b) S 7 ..." leaves "S 7 ...", so the
    // state is S and the parent 7.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) out.push_back(std::stoi(name));
  }
  return out;
}

bool is_web_process(pid_t pid) {
  std::string cmdline = read_file(proc(pid) / "cmdline");
  // Arguments in cmdline are separated by NUL bytes, so the text before the first one is the
  // program.
  std::string exe = cmdline.substr(0, cmdline.find('\0'));
  return std::filesystem::path(exe).filename() == "WebKitWebProcess";
}

double status_mib(pid_t pid, std::string_view key) {
  std::istringstream in(read_file(proc(pid) / "status"));
  const std::string prefix = std::string(key) + ":";
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 matches only at the line's start. stod skips the blanks and stops
    // before "kB", so 2048 kB gives 2.0.
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

void reset_peak_memory(pid_t pid) { std::ofstream(proc(pid) / "clear_refs") << "5"; }

}  // namespace orlisk::test
