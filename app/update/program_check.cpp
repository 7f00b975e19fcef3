/*
 * Vets an update in two stages: first from the ELF header bytes in memory, then by running the
 * written file and judging what it prints. The header stage compares against constants fixed when
 * this build was compiled. The trial run gives the child a pipe as standard output, reads it to
 * end of file, collects the exit status and compares the text with the expected version, with one
 * deadline over the reading and the waiting. The child's half of the exchange is here too, so the
 * format it prints and the format the parent expects must change together.
 */
#include "app/update/program_check.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/program/manifest.h"
#include "core/posix_file.h"

extern char** environ;

namespace orlisk {
namespace {

#if __SIZEOF_POINTER__ == 8
using ElfHeader = Elf64_Ehdr;
// These constants describe the build, not the kernel: a 32-bit build refuses 64-bit packages even
// on a machine that could run them.
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kElfData = ELFDATA2LSB;
#else
constexpr unsigned char kElfData = ELFDATA2MSB;
#endif

#if defined(__x86_64__)
// A port to another processor needs its own branch in this chain; without one the build stops at
// the #error.
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#else
#error "the machine code of this processor is not known"
#endif

// Both the size of one read and the length past which reading stops. The answer can hold at most
// 512 bytes: up to 256 kept from earlier reads plus one more read of 256.
constexpr std::size_t kMaxAnswer = 256;

std::unexpected<Error> not_a_program(const std::string& why) {
  return fail("package is not a program for this machine: " + why);
}

std::unexpected<Error> does_not_start(const std::string& why) {
  return fail("the new program does not start: " + why);
}

// The exit code and the signal number mean something only after the matching WIF macro has said
// yes, hence the order. A child killed with SIGKILL gives "it was ended by signal 9".
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "it ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
  return "it stopped";
}

// Spawns `argv` with standard output into `out_fd`, standard input and
// error on /dev/null, and no other descriptor of ours.
int spawn(pid_t* pid, const char* const argv[], int out_fd) {
  posix_spawn_file_actions_t actions;
  // The child carries these actions out in the order they are added. Closing from 3 upwards comes
  // last because out_fd must still be open when it is copied to 1.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The pipe is close-on-exec, but the copy made by dup2 is not, so descriptor 1 survives into the
  // new program.
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // argv[0] is used as the path itself, with no search through PATH. A failure comes back as the
  // return value, not in errno.
  int rc = posix_spawn(pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

Status check_program_bytes(std::string_view bytes) {
  ElfHeader h{};
  if (bytes.size() < sizeof h || bytes.substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG)) {
    return not_a_program("not an ELF file");
  }
  // Copied rather than cast, since the bytes of a string_view need not be aligned for an
  // ElfHeader.
  std::memcpy(&h, bytes.data(), sizeof h);
  // Word size and byte order are settled first: the wider fields read below, such as e_type and
  // e_machine, make sense only in this machine's own layout.
  if (h.e_ident[EI_CLASS] != kElfClass) return not_a_program("another word size");
  if (h.e_ident[EI_DATA] != kElfData) return not_a_program("another byte order");
  if (h.e_ident[EI_VERSION] != EV_CURRENT) return not_a_program("unknown ELF version");
  // Position-independent executables have type ET_DYN, and so do shared libraries, so the type
  // alone does not prove that the file can be started.
  if (h.e_type != ET_EXEC && h.e_type != ET_DYN) {
    return not_a_program("not an executable (ELF type " + std::to_string(h.e_type) + ")");
  }
  if (h.e_machine != kMachine) {
    return not_a_program("built for machine " + std::to_string(h.e_machine) + ", this one is " +
                         std::to_string(kMachine));
  }
  if (h.e_entry == 0) return not_a_program("no entry point");
  if (h.e_phnum == 0 || h.e_phoff == 0 ||
      h.e_phoff + std::uint64_t{h.e_phnum} * h.e_phentsize > bytes.size()) {
    return not_a_program("no program headers");
  }
  return {};
}

Status probe_program(const std::filesystem::path& program, std::string_view version,
                     std::chrono::milliseconds limit) {
  int pipe_fds[2];
  // Close-on-exec keeps the pipe out of programs that other threads start meanwhile; a stray copy
  // of the write end would hold back the end of file awaited below.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return does_not_start(system_error_text(errno));
  UniqueFd read_end(pipe_fds[0]);
  const std::string path = program.string();
  const char* argv[] = {path.c_str(), kUpdateProbeArgument.data(), nullptr};
  pid_t pid = -1;
  int rc = spawn(&pid, argv, pipe_fds[1]);
  // A descriptor writing the file that another thread's fork still held
  // for a moment makes the file busy; that passes.
  for (int tries = 0; rc == ETXTBSY && tries < 20; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rc = spawn(&pid, argv, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  if (rc != 0) return does_not_start(system_error_text(rc));

  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Clamped at 0 because poll takes a negative timeout as "wait for ever".
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  };
  std::string answer;
  bool late = false;
  // End of file arrives only when no write end is left, which is why the parent has closed its own
  // copy before this loop.
  for (;;) {
    pollfd p{read_end.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the deadline passed. A real poll error leaves late unset, and the child's exit
    // status is still collected below.
    if (ready <= 0) {
      late = ready == 0;
      break;
    }
    char buffer[kMaxAnswer];
    ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
    // A program that keeps writing after this fills the pipe, blocks and runs into the deadline.
    if (answer.size() > kMaxAnswer) break;
  }
  int status = 0;
  pid_t done = 0;
  // End of file does not prove that the child has ended, as it may close its output and run on. So
  // the wait polls under the same deadline instead of blocking.
  while (!late && (done = ::waitpid(pid, &status, WNOHANG)) == 0) {
    if (left_ms() == 0) {
      late = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGKILL cannot be caught, so the blocking wait ends soon; it also reaps the child, which would
  // otherwise stay as a zombie.
  if (late) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return does_not_start("no answer within " + std::to_string(limit.count()) + " ms");
  }
  if (done < 0) return does_not_start(system_error_text(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return does_not_start(describe_status(status));
  // The match is exact, line break included: for version 0.7.27 only "0.7.27\n" passes. The edits
  // below merely shorten the text for the message.
  if (answer != std::string(version) + "\n") {
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.size() > 64) answer = answer.substr(0, 64) + "…";
    return does_not_start("it answered \"" + answer + "\" instead of its version " +
                          std::string(version));
  }
  return {};
}

int answer_update_probe() {
  auto manifest = build_manifest();
  if (!manifest) return 1;
  std::printf("%s\n", manifest->version.c_str());
  // Output to a pipe is buffered, so a failed write may show only at the flush; it then becomes
  // exit status 1, which the prober refuses.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace orlisk
