// Processor queries: whether AVX2 is there (local recognition needs it) and
// how many cores the processor has (the whisper thread count).
//
// Cores are physical cores: distinct (package, core) pairs of the online
// processors in sysfs; when that count is 0 or sysfs cannot be read, the
// number of online logical processors.
//
// Thread rule: pure reads of the machine, safe from any thread.
#pragma once

#include <filesystem>

namespace orlisk {

// True when the processor executes AVX2. Never fails.
bool cpu_has_avx2();

// Physical cores, with the logical count as fallback; at least 1.
unsigned cpu_core_count();

// The physical cores counted under a sysfs cpu directory (normally
// /sys/devices/system/cpu); 0 when none can be read.
unsigned count_physical_cores(const std::filesystem::path& sysfs_cpu_dir);

}  // namespace orlisk
