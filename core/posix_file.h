// Small POSIX file helpers shared by the modules that write files whole
// (the settings file, downloaded models): an owned descriptor, a write loop
// and a best-effort directory sync.
// Thread rule: plain functions; a UniqueFd belongs to its owner.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orlisk {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&&) = delete;
  int get() const { return fd_; }
  // Closes now and returns close's own result (it may report a deferred
  // write error).
  int close();

 private:
  int fd_;
};

// Writes every byte, retrying after EINTR. Returns 0, or the errno of the
// failure (EIO when the system wrote nothing without saying why).
int write_all(int fd, std::string_view bytes);

// The C library's untranslated description of an errno value ("No space
// left on device"), the same whatever the user's locale.
std::string system_error_text(int errno_value);

// Syncs a directory so a rename inside it survives a crash. Best effort:
// a directory that cannot be synced loses only that guarantee.
void sync_directory(const std::filesystem::path& dir);

}  // namespace orlisk
