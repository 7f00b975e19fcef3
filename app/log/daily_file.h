// The daily log file: logs/orlisk.log.YYYY-MM-DD by UTC date, opened for
// appending (created when missing), a new file with the first line written
// after midnight UTC. When the file of a new day cannot be opened, lines
// keep going to the previous day's file; when a line cannot be written
// (a full disk, a file gone read-only), it goes to standard error instead.
// Files older than kKeepDays are removed at start-up
// (remove_old_daily_files).
// Thread rule: write_line may be called from any thread; each line is one
// write(2) on an O_APPEND descriptor, so lines never interleave.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/log/log.h"
#include "core/error.h"

namespace orlisk::log {

inline constexpr int kKeepDays = 14;

// "orlisk.log.2026-12-17" for a time on that UTC day.
std::string daily_file_name(std::chrono::system_clock::time_point when);

// Removes the daily files in dir whose day lies more than kKeepDays days
// before now's UTC day; other files stay. Returns how many were removed;
// a file that cannot be removed is skipped.
int remove_old_daily_files(const std::filesystem::path& dir,
                           std::chrono::system_clock::time_point now);

class DailyFileSink : public Sink {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Opens today's file in dir; fails when it cannot be opened or created.
  static Result<std::shared_ptr<DailyFileSink>> open(std::filesystem::path dir,
                                                     Clock clock = nullptr);
  ~DailyFileSink() override;
  void write_line(std::string_view line) override;
  // The path of the file now written to.
  std::filesystem::path current_path() const;

 private:
  DailyFileSink(std::filesystem::path dir, Clock clock);
  Status open_for(const std::string& name);

  const std::filesystem::path dir_;
  const Clock clock_;
  mutable std::mutex mu_;  // guards the two below
  int fd_ = -1;
  std::string name_;
};

}  // namespace orlisk::log
