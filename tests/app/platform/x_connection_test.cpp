#include "app/platform/x11/x_connection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlisk {
namespace {

// A detached dictation worker may still open and close its connection
// while the process exits: the registry behind the error handler must not
// be destroyed under it by exit's static destructors.
TEST(XConnection, ExitWhileADetachedThreadUsesConnections) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/with-desktop)";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::thread([] {
        for (;;) {
          auto x = XConnection::open();
          if (x) (void)x->sync_errors();
        }
      }).detach();
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + round * 7));
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace orlisk
