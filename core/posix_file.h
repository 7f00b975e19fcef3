// Small POSIX file helpers shared by the modules that write files whole
// (the settings file, the autostart entry, downloaded models, the updated
// program): an owned descriptor, a write loop, a best-effort directory sync,
// and the one way a file is replaced.
//
// Replacing a file: the new bytes go into a temporary file in the target's
// folder, which is synced (fsync), renamed over the target and followed by a
// sync of the folder. A reader sees the old file or the new one, never a
// part, and after a crash the folder holds one of the two whole. A
// temporary file that did not replace its target is removed again.
//
//   Status s = replace_file(path, text, 0644);   // temporary file path + ".tmp"
//
//   auto file = ReplacementFile::create_unique(dir / ".orlisk.update-XXXXXX");
//   file->write(bytes); file->set_mode(0755); file->close();   // then run it
//   file->replace(target);
//
// Failures carry the errno as Error::kind and the text "<step> <file>:
// <reason>" (steps: create, write, chmod, sync, close, replace), so a caller
// may pass the text on or word its own from the errno.
//
// Thread rule: plain functions; a UniqueFd or a ReplacementFile belongs to
// its owner.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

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

// A temporary file that will replace a target (see the top of this file).
class ReplacementFile {
 public:
  // Opens `temp` for writing, created with `mode` (less the umask) or
  // emptied when it is there.
  static Result<ReplacementFile> open(std::filesystem::path temp, mode_t mode);
  // Makes a new file (0600) whose name is `pattern` with its trailing
  // XXXXXX made unique.
  static Result<ReplacementFile> create_unique(const std::filesystem::path& pattern);
  // Takes over an open descriptor of `temp` (one its caller holds a lock on,
  // say).
  ReplacementFile(UniqueFd fd, std::filesystem::path temp);
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  // Removes the file unless it replaced its target (before its descriptor
  // is closed, so a lock on it still keeps others out).
  ~ReplacementFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  // Appends bytes.
  Status write(std::string_view bytes);
  // Sets the file's mode (the umask does not apply).
  Status set_mode(mode_t mode);
  // Syncs and closes the file, for a file that must be closed before it is
  // used in place (a program file cannot run while open for writing).
  Status close();
  // Syncs the file unless close() did, renames it over target and syncs the
  // folder. A descriptor still open stays open (with any lock on it) until
  // this object goes.
  Status replace(const std::filesystem::path& target);

 private:
  UniqueFd fd_;
  std::filesystem::path path_;  // empty once it replaced its target
  bool closed_ = false;
};

// Replaces target with bytes through the temporary file target + ".tmp",
// created with mode (less the umask). Fails with the step's error (above);
// the target is then as it was.
Status replace_file(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

}  // namespace orlisk
