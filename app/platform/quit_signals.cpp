#include "app/platform/quit_signals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace orlisk {
namespace {

// The pipe between the signal handler and the main loop; written only by
// the handler, read only on the UI thread.
struct SignalPipe {
  int read_fd = -1;
  int write_fd = -1;
  guint source = 0;
  std::function<void(int)> on_signal;  // UI thread only
};

SignalPipe& signal_pipe() {
  static SignalPipe& p = *new SignalPipe;  // never destroyed: signals may come until the end
  return p;
}

// Async-signal-safe: one write of one byte, errno kept. A full pipe drops
// the byte, which is harmless: the quit is already pending.
void on_quit_signal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  ssize_t ignored = ::write(signal_pipe().write_fd, &b, 1);
  (void)ignored;
  errno = saved;
}

gboolean drain_pipe(gint fd, GIOCondition, gpointer) {
  unsigned char got[16];
  for (;;) {
    const ssize_t n = ::read(fd, got, sizeof got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      // A copy: the handler may install another one.
      std::function<void(int)> handler = signal_pipe().on_signal;
      if (handler) handler(got[i]);
    }
  }
  return G_SOURCE_CONTINUE;
}

Status system_error(const std::string& what) {
  return fail(what + ": " + std::strerror(errno));
}

}  // namespace

Status watch_quit_signals(std::function<void(int)> on_signal) {
  SignalPipe& p = signal_pipe();
  p.on_signal = std::move(on_signal);
  if (p.read_fd < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return system_error("signal pipe");
    p.read_fd = fds[0];
    p.write_fd = fds[1];
    p.source = g_unix_fd_add(p.read_fd, G_IO_IN, &drain_pipe, nullptr);
  }
  for (int sig : kQuitSignals) {
    struct sigaction old {};
    if (sig == SIGHUP && ::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;  // started with nohup: the user asked to outlive the terminal
    }
    struct sigaction sa {};
    sa.sa_handler = &on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(sig, &sa, nullptr) != 0) {
      return system_error("signal " + std::to_string(sig));
    }
  }
  return {};
}

}  // namespace orlisk
