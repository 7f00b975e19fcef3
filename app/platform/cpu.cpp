/*
 * Works out a core count by following sysfs text files: the online list gives processor numbers,
 * each number leads to a topology directory, and the distinct identities found there are counted.
 * Unreadable files and malformed lists turn into empty values rather than errors, so they surface
 * as a count of 0, which makes cpu_core_count fall back to sysconf.
 */
#include "app/platform/cpu.h"

#include <unistd.h>

#include <charconv>
#include <string_view>
#include <fstream>
#include <set>
#include <string>

namespace orlisk {

namespace {

namespace fs = std::filesystem;

// The first line of a small sysfs file, or "".
std::string read_line(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// "0-3,5,7-8" -> {0,1,2,3,5,7,8}; an unreadable list gives none.
std::set<unsigned> parse_cpu_list(std::string_view list) {
  std::set<unsigned> cpus;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view part = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    unsigned first = 0;
    unsigned last = 0;
    const char* end = part.data() + part.size();
    auto [p, ec] = std::from_chars(part.data(), end, first);
    if (ec != std::errc()) return {};
    last = first;
    if (p != end) {
      if (*p != '-') return {};
      auto [q, ec2] = std::from_chars(p + 1, end, last);
      if (ec2 != std::errc() || q != end || last < first) return {};
    }
    // The 65536 cap bounds a range like "0-4294967295", where c <= last alone would stay true even
    // after c wrapped to 0.
    for (unsigned c = first; c <= last && c - first < 65536; ++c) cpus.insert(c);
  }
  return cpus;
}

}  // namespace

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

unsigned count_physical_cores(const fs::path& sysfs_cpu_dir) {
  std::set<unsigned> online = parse_cpu_list(read_line(sysfs_cpu_dir / "online"));
  // core_id repeats across packages (and dies), so the triple names a core.
  std::set<std::string> cores;
  for (unsigned cpu : online) {
    fs::path topo = sysfs_cpu_dir / ("cpu" + std::to_string(cpu)) / "topology";
    std::string package = read_line(topo / "physical_package_id");
    std::string core = read_line(topo / "core_id");
    if (package.empty() || core.empty()) continue;
    // Hyperthreads share one key, so two processors that both read package 0, die 0, core 2 add
    // "0/0/2" once. A missing die_id is tolerated and gives "0//2".
    cores.insert(package + "/" + read_line(topo / "die_id") + "/" + core);
  }
  return static_cast<unsigned>(cores.size());
}

unsigned cpu_core_count() {
  unsigned cores = count_physical_cores("/sys/devices/system/cpu");
  if (cores > 0) return cores;
  long logical = ::sysconf(_SC_NPROCESSORS_ONLN);
  return logical > 0 ? static_cast<unsigned>(logical) : 1;
}

}  // namespace orlisk
