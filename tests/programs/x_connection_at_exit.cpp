// A detached thread keeps reading the X connection registry (its lock and
// its map of errors) while main returns and exit() runs the static
// destructors, as a dictation worker may while the program quits. Built
// with ThreadSanitizer (x_connection_exit_test.cpp runs it): a registry
// destroyed at exit is a race with that thread, and the sanitizer ends the
// program with its own exit code.
//
// The connection is opened on the main thread and handed over: libXau
// frees a buffer that opening a display fills when the process exits, and
// an open on the thread would race that clean-up, which is none of ours.
//
// Exit codes: 0 when main returned; 2 without an X display.
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/platform/x11/x_connection.h"

int main() {
  // Relaxed on purpose: nothing the thread does later is ordered before
  // the exit, so every one of its reads meets the destructors unsynchronised.
  static std::atomic<long> reads{0};
  auto x = orlisk::XConnection::open();
  if (!x) {
    std::fprintf(stderr, "x_connection_at_exit: %s\n", x.error().message.c_str());
    return 2;
  }
  std::thread([x = std::move(*x)]() mutable {
    for (;;) {
      (void)x.take_errors();
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  }).detach();
  while (reads.load(std::memory_order_relaxed) < 1000) std::this_thread::yield();
  return 0;
}
