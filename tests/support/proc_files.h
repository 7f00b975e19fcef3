// What /proc tells of a process, for benchmarks that measure the program
// and its web processes: its children, a memory line of its status file,
// and the reset of its peak.
//
//   for (pid_t c : test::child_pids(getpid())) if (test::is_web_process(c)) ...
//   double peak = test::status_mib(pid, "VmHWM");
//
// Thread rule: plain functions; any thread.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace orlisk::test {

// The processes whose parent is `parent` (none when it has ended).
std::vector<pid_t> child_pids(pid_t parent);
// Whether the process runs WebKit's web process program.
bool is_web_process(pid_t pid);
// A "Name:  value kB" line of /proc/<pid>/status ("VmRSS", "VmHWM") in MiB;
// 0 when absent.
double status_mib(pid_t pid, std::string_view key);
// Resets the process's high-water mark of resident memory (VmHWM) to its
// resident size now.
void reset_peak_memory(pid_t pid);

}  // namespace orlisk::test
