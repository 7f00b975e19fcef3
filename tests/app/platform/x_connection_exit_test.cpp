// Crash at exit: the registry behind our X error handler (its lock and its
// map of connections) was an ordinary static, destroyed by exit() while a
// detached dictation worker still used it. The program
// tests/programs/x_connection_at_exit.cpp, built with ThreadSanitizer from
// only the registry's sources, has a thread use the registry while main
// returns; the sanitizer reports the destroyed map as a race with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/command.h"

namespace orlisk {
namespace {

constexpr int kRaceExitCode = 66;

// The program's standard output and error, then "exit=<code>".
std::string run_at_exit_program(const std::string& prefix) {
  auto out = test::run_command(prefix + "env TSAN_OPTIONS=halt_on_error=1:exitcode=" +
                               std::to_string(kRaceExitCode) +
                               " " ORLISK_BINARY_DIR "/x_connection_at_exit_tsan 2>&1;"
                               " echo \"exit=$?\"");
  return out ? *out : "exit=<not run>";
}

TEST(XConnectionAtExit, RegistryOutlivesADetachedThreadStillUsingIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/with-desktop)";
  std::string out = run_at_exit_program("");
  // This sanitizer cannot start where the kernel randomises more address
  // bits than it knows; it runs without randomisation then.
  if (out.find("unexpected memory mapping") != std::string::npos) {
    if (!test::have_program("setarch")) GTEST_SKIP() << "ThreadSanitizer cannot run here: " << out;
    out = run_at_exit_program("setarch \"$(uname -m)\" -R ");
  }
  EXPECT_EQ(out.find("ThreadSanitizer"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("exit=0\n")) << out;
}

}  // namespace
}  // namespace orlisk
