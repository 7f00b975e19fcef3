/*
 * Derives a dated file name from a time and uses it both to choose the file for a log line and to
 * find files old enough to delete. For each line the sink compares the current name with name_ and
 * calls open_for when they differ. fd_ and name_ change together under mu_.
 */
#include "app/log/daily_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/posix_file.h"

namespace orlisk::log {

// Flooring to whole days gives the UTC date, and zero padding makes text order match date order.
std::string daily_file_name(std::chrono::system_clock::time_point when) {
  std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(when)};
  char buf[48];
  std::snprintf(buf, sizeof buf, "orlisk.log.%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

int remove_old_daily_files(const std::filesystem::path& dir,
                           std::chrono::system_clock::time_point now) {
  // Names sort as their dates do, so comparing with the oldest name kept
  // decides; the length check keeps out "orlisk.log.2026-12-17.bak" and
  // the like.
  const std::string oldest_kept =
      daily_file_name(now - std::chrono::days(kKeepDays));
  const std::string prefix = "orlisk.log.";
  int removed = 0;
  std::error_code ec;
  // An error opening or advancing the directory iterator ends the loop, so an unreadable directory
  // yields 0.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != oldest_kept.size() || !name.starts_with(prefix)) continue;
    const bool dated = std::all_of(name.begin() + prefix.size(), name.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    // With now on 2026-12-31, the oldest name kept is for 2026-12-17; 2026-12-16 sorts below it
    // and goes.
    if (!dated || name >= oldest_kept) continue;
    // Separate from ec, so a failed removal does not stop the scan.
    std::error_code rm;
    if (std::filesystem::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

DailyFileSink::DailyFileSink(std::filesystem::path dir, Clock clock)
    : dir_(std::move(dir)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

DailyFileSink::~DailyFileSink() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::shared_ptr<DailyFileSink>> DailyFileSink::open(std::filesystem::path dir,
                                                           Clock clock) {
  // The constructor is private, which rules out make_shared here.
  std::shared_ptr<DailyFileSink> sink(new DailyFileSink(std::move(dir), std::move(clock)));
  std::lock_guard lock(sink->mu_);
  auto st = sink->open_for(daily_file_name(sink->clock_()));
  if (!st) return fail(st.error());
  return sink;
}

// Call with mu_ held. The new file is opened before the old descriptor is closed, so a failure
// leaves fd_ and name_ as they were, and the next line tries again.
Status DailyFileSink::open_for(const std::string& name) {
  std::filesystem::path path = dir_ / name;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(path.string() + ": " + std::strerror(errno));
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  name_ = name;
  return {};
}

void DailyFileSink::write_line(std::string_view line) {
  std::string name = daily_file_name(clock_());
  std::lock_guard lock(mu_);
  // A new day's file that cannot be opened keeps the lines in the old one.
  if (name != name_) (void)open_for(name);
  // Lines that cannot reach the file (a full disk) are not lost silently.
  if (fd_ < 0 || write_all(fd_, line) != 0) {
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
}

std::filesystem::path DailyFileSink::current_path() const {
  std::lock_guard lock(mu_);
  return dir_ / name_;
}

}  // namespace orlisk::log
