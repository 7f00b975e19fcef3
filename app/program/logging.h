// Start-up of the log: the daily file in <data dir>/logs, the filter from
// ORLISK_LOG, colour unless NO_COLOR, GLib/GTK/WebKit messages routed into
// the same filter and file, and the failure hook that logs "PANIC".
//
// A logs directory or log file that cannot be made never ends start-up
// silently: the log then goes to standard error and the program runs on.
// Thread rule: init_logging and install_panic_logging run once, on the main
// thread, before other threads start.
#pragma once

#include <filesystem>
#include <string>

namespace orlisk {

inline constexpr const char* kLogTarget = "orlisk_lib";

struct LoggingSetup {
  bool to_file = false;          // false: fell back to standard error
  std::filesystem::path file;    // the day's file when to_file
  std::string fallback_reason;   // why the file could not be used
};

// Creates <data_dir>/logs (a failure is ignored), opens the day's file
// (falling back to standard error), installs the process-wide logger and
// removes the daily files older than two weeks.
LoggingSetup init_logging(const std::filesystem::path& data_dir);

// Routes GLib's structured and unstructured log messages (GLib, GTK,
// WebKit, libsecret...) into our logger, with the log domain as target.
void route_glib_logs();

// Installs the failure hook that logs "PANIC" with location, thread and
// message at error level (target orlisk_lib), then runs the hook installed
// before it.
void install_panic_logging();

}  // namespace orlisk
