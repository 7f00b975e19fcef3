// Starting threads: named, with a chosen stack size, and guarded so that an
// exception escaping the body is reported to the failure hook
// (app/platform/failure.h) instead of ending the process.
//
//   auto t = spawn_thread("heartbeat", [] { run_heartbeat(); });
//   if (!t) log_error(t.error().message);   // the thread could not start
//   // dropping the Thread detaches it
//
//   auto ctx = spawn_thread("build-context", build, {.stack_size = 8 << 20});
//   Status s = ctx->join();   // the body's failure, if it threw
//
// A detached thread must own (share) everything it touches.
// Thread rule: spawn_thread may be called from any thread; a Thread object
// belongs to the thread that holds it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <source_location>
#include <string>

#include "core/error.h"

namespace orlisk::shell {

struct ThreadOptions {
  std::size_t stack_size = 0;  // bytes; 0 keeps the system default
};

class Thread {
 public:
  Thread() = default;
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) noexcept;
  ~Thread();  // detaches a thread not joined

  // Waits for the thread. Fails with the escaped exception's message when the
  // body threw, or when there is no thread to join.
  Status join();
  bool joinable() const { return state_ != nullptr; }
  void detach();

  // Implementation details follow.
  struct State;
  explicit Thread(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

// Starts body on a new thread named name (the name is also what the failure
// hook reports; the OS sees its first 15 bytes). Fails with the system's
// reason when the thread cannot be created.
Result<Thread> spawn_thread(std::string name, std::move_only_function<void()> body,
                            ThreadOptions options = {},
                            std::source_location where = std::source_location::current());

}  // namespace orlisk::shell
