/*
 * Builds small sysfs trees in a temporary directory and checks the number of physical cores
 * counted from them. Each table row gets its own tree, so no row sees another's files. The last
 * test asks the running machine instead, with /proc/cpuinfo as the reference for AVX2.
 */
#include "app/platform/cpu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

struct Cpu {
  unsigned index;
  const char* package;
  const char* core;
};

// A sysfs cpu directory with the given online list and topology.
void make_sysfs(const fs::path& root, const char* online, const std::vector<Cpu>& cpus) {
  fs::create_directories(root);
  // A null list leaves the file out, a different case from a file holding text that is no list;
  // both expect 0.
  if (online) std::ofstream(root / "online") << online << "\n";
  for (const auto& c : cpus) {
    fs::path topo = root / ("cpu" + std::to_string(c.index)) / "topology";
    fs::create_directories(topo);
    std::ofstream(topo / "physical_package_id") << c.package << "\n";
    std::ofstream(topo / "core_id") << c.core << "\n";
  }
}

TEST(Cpu, CountsPhysicalCores) {
  struct Case {
    const char* name;
    const char* online;
    std::vector<Cpu> cpus;
    unsigned cores;
  };
  // Package and core id together tell cores apart: ids 0 and 1 in each of two packages give 4, the
  // same ids twice in one package give 2.
  const Case cases[] = {
      {"no hyper-threads", "0-3", {{0, "0", "0"}, {1, "0", "1"}, {2, "0", "2"}, {3, "0", "3"}}, 4},
      {"two threads per core", "0-3", {{0, "0", "0"}, {1, "0", "1"}, {2, "0", "0"}, {3, "0", "1"}}, 2},
      {"two packages reuse core ids", "0-3", {{0, "0", "0"}, {1, "0", "1"}, {2, "1", "0"}, {3, "1", "1"}}, 4},
      {"offline processors are left out", "0,2", {{0, "0", "0"}, {1, "0", "1"}, {2, "0", "2"}}, 2},
      {"no online list", nullptr, {{0, "0", "0"}}, 0},
      {"garbled online list", "zero", {{0, "0", "0"}}, 0},
      {"no topology", "0-1", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    make_sysfs(tmp.path() / "cpu", c.online, c.cpus);
    EXPECT_EQ(count_physical_cores(tmp.path() / "cpu"), c.cores);
  }
}

TEST(Cpu, MachineAnswers) {
  EXPECT_GE(cpu_core_count(), 1u);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  bool avx2 = false;
  while (std::getline(cpuinfo, line)) {
    if (line.starts_with("flags")) {
      // The added space lets a flag at the end of the line match.
      avx2 = (line + " ").find(" avx2 ") != std::string::npos;
      break;
    }
  }
  EXPECT_EQ(cpu_has_avx2(), avx2);
}

}  // namespace
}  // namespace orlisk
