// Small POSIX file helpers shared by the modules that write files whole
// (the settings file, downloaded models): an owned descriptor, a write loop
// and a best-effort directory sync.
// Thread rule: plain functions; a UniqueFd belongs to its owner.
#pragma once

#include <filesystem>
#include <string_view>

namespace orlisk {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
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

// Syncs a directory so a rename inside it survives a crash. Best effort:
// a directory that cannot be synced loses only that guarantee.
void sync_directory(const std::filesystem::path& dir);

}  // namespace orlisk
