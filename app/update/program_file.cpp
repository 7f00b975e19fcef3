/*
 * Creates, installs and sweeps up the hidden files through which the program's file is replaced.
 * One update goes through create, write_program and install_over in that order. check_replaceable
 * performs only the first step, as a trial, while restore_running_program performs all three with
 * the bytes of the running executable. Creation and the sweep share hidden_prefix, so the sweep
 * recognises exactly the names that creation produces.
 */
#include "app/update/program_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/posix_file.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".update-";
// Has to equal the number of X characters in the template used by create; otherwise the sweep
// would pass over the files it is meant to remove.
constexpr std::size_t kRandomPart = 6;  // mkostemp's XXXXXX

// For a target /opt/orlisk this gives ".orlisk.update-".
std::string hidden_prefix(const fs::path& target) {
  std::string prefix = ".";
  prefix += target.filename().string();
  prefix += kSuffix;
  return prefix;
}

Error io_error(std::string_view what, const fs::path& path, int err) {
  return Error(std::string(what) + " " + path.string() + ": " + system_error_text(err));
}

}  // namespace

Result<UpdateFile> UpdateFile::create(const fs::path& target) {
  auto file = ReplacementFile::create_unique(target.parent_path() /
                                             (hidden_prefix(target) + "XXXXXX"));
  if (!file) {
    return fail("cannot write in " + target.parent_path().string() + ": " +
                system_error_text(file.error().kind));
  }
  return UpdateFile(std::move(*file));
}

Status UpdateFile::write_program(std::string_view bytes) {
  if (written_) return fail(io_error("write", path(), EBADF));
  // Set before the first write, so a failed attempt uses the object up too and a retry cannot
  // append to partial content.
  written_ = true;
  if (Status s = file_.write(bytes); !s) return s;
  // The mode is set while the file is still open, so it is already executable once close returns
  // and a trial start can follow.
  if (Status s = file_.set_mode(0755); !s) return s;
  // Closed before anything runs it: a file open for writing cannot be
  // executed (ETXTBSY).
  return file_.close();
}

Status UpdateFile::install_over(const fs::path& target) { return file_.replace(target); }

Status check_replaceable(const fs::path& target) {
  // The one sure test of the folder: make a file in it (read-only file
  // systems, permissions, immutable folders and root's exceptions all
  // answer here as they would for the update itself).
  {
    // The inner block ends the probe's life at once, which takes the trial file away again before
    // the other checks.
    auto probe = UpdateFile::create(target);
    if (!probe) return fail(std::move(probe).error());
  }
  struct stat folder {}, file {};
  if (::stat(target.parent_path().c_str(), &folder) != 0) {
    return fail(io_error("cannot read", target.parent_path(), errno));
  }
  if (::stat(target.c_str(), &file) != 0) return fail(io_error("cannot read", target, errno));
  const uid_t me = ::geteuid();
  // In a sticky folder only root, the folder's owner or the file's owner may rename over a file.
  // With a folder owned by root and a file owned by user 1000, user 1001 is refused here and user
  // 1000 passes.
  if ((folder.st_mode & S_ISVTX) && me != 0 && folder.st_uid != me && file.st_uid != me) {
    return fail("the sticky folder " + target.parent_path().string() + " keeps " +
                target.string() + " from being replaced");
  }
  // O_NONBLOCK keeps the open from hanging should the target be a FIFO. A target that cannot be
  // opened for reading skips the flag test and is not refused for that.
  int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    UniqueFd owned(fd);
    int flags = 0;
    // File systems without these flags answer ENOTTY: nothing to keep us.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
      return fail(target.string() + " is immutable");
    }
  }
  return {};
}

std::vector<fs::path> remove_stale_update_files(const fs::path& target,
                                                std::chrono::seconds min_age) {
  std::vector<fs::path> removed;
  const std::string prefix = hidden_prefix(target);
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  // Both the constructor and increment report through ec instead of throwing. An error ends the
  // loop, and the paths removed up to then are still returned.
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For orlisk the prefix has 15 characters, so only names of exactly 21 match;
    // ".orlisk.update-notes.txt" stays.
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomPart) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone, as is a
    // folder.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // With the default of one minute, a file changed 59 seconds ago stays and one changed 60
    // seconds ago goes. A change time in the future gives a negative age, so that file stays too.
    if (now - changed < min_age) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
  }
  return removed;
}

Status restore_running_program(const fs::path& target) {
  UniqueFd self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  if (self.get() < 0) return fail(io_error("cannot read", "/proc/self/exe", errno));
  // The whole program is held in memory because write_program takes its content in a single call.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(self.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(io_error("cannot read", "/proc/self/exe", errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  auto file = UpdateFile::create(target);
  if (!file) return fail(std::move(file).error());
  // Returning early destroys the UpdateFile, which removes the hidden file and leaves the target
  // as it was.
  if (Status s = file->write_program(bytes); !s) return s;
  return file->install_over(target);
}

}  // namespace orlisk
