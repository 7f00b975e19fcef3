/*
 * Swaps a target file in one step and cleans up temporaries that never reached it. A
 * ReplacementFile pairs a descriptor with a path, and a non-empty path means the temporary is
 * still its to delete, so a successful rename and a move both empty it. A failing step returns at
 * once with its errno, and the destructor then unlinks the temporary.
 */
#include "core/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orlisk {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::close() {
  int rc = ::close(fd_);
  // Forgotten whatever close returned: Linux frees the number even on failure, so closing it again
  // could hit a file opened since.
  fd_ = -1;
  return rc;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    // The system may take only part: of 10 bytes, 4 written leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string system_error_text(int errno_value) {
  const char* text = strerrordesc_np(errno_value);
  // The description is null for a number the C library does not know, so the number itself goes
  // into the text.
  return text ? text : "Unknown error " + std::to_string(errno_value);
}

void sync_directory(const std::filesystem::path& dir) {
  // A bare file name has an empty parent path, which here means the current directory.
  UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

namespace {

std::unexpected<Error> step_error(std::string_view step, const std::filesystem::path& file,
                                  int err) {
  return fail(err, std::string(step) + " " + file.string() + ": " + system_error_text(err));
}

}  // namespace

Result<ReplacementFile> ReplacementFile::open(std::filesystem::path temp, mode_t mode) {
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return step_error("create", temp, errno);
  return ReplacementFile(std::move(fd), std::move(temp));
}

Result<ReplacementFile> ReplacementFile::create_unique(const std::filesystem::path& pattern) {
  std::string name = pattern.string();
  // mkostemp overwrites the XXXXXX inside name's own buffer, so name then holds the real file
  // name.
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return step_error("create", pattern, errno);
  return ReplacementFile(std::move(fd), std::move(name));
}

ReplacementFile::ReplacementFile(UniqueFd fd, std::filesystem::path temp)
    : fd_(std::move(fd)), path_(std::move(temp)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      closed_(other.closed_) {}

ReplacementFile::~ReplacementFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status ReplacementFile::write(std::string_view bytes) {
  if (int err = write_all(fd_.get(), bytes)) return step_error("write", path_, err);
  return {};
}

Status ReplacementFile::set_mode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0) return step_error("chmod", path_, errno);
  return {};
}

Status ReplacementFile::close() {
  if (::fsync(fd_.get()) != 0) return step_error("sync", path_, errno);
  // close() may report a write error that was deferred until now.
  if (fd_.close() != 0) return step_error("close", path_, errno);
  // Reached only when both steps worked. After a failed close the descriptor is -1, so a later
  // replace() stops at its sync instead of renaming.
  closed_ = true;
  return {};
}

Status ReplacementFile::replace(const std::filesystem::path& target) {
  if (!closed_ && ::fsync(fd_.get()) != 0) return step_error("sync", path_, errno);
  // rename() replaces an existing file in one step.
  if (::rename(path_.c_str(), target.c_str()) != 0) return step_error("replace", target, errno);
  path_.clear();
  sync_directory(target.parent_path());
  return {};
}

Status replace_file(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  // Next to the target because rename() cannot cross file systems: a.json goes through a.json.tmp.
  std::filesystem::path temp = target;
  temp += ".tmp";
  auto file = ReplacementFile::open(std::move(temp), mode);
  if (!file) return fail(std::move(file).error());
  if (Status s = file->write(bytes); !s) return s;
  if (Status s = file->close(); !s) return s;
  return file->replace(target);
}

}  // namespace orlisk
