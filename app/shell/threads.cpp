/*
 * Runs a body on a POSIX thread and carries its failure back to the joiner through a State that
 * both sides share. spawn_thread fills the State and gives the new thread its own reference;
 * thread_main runs the body, then records and reports an escaping exception. join() reads that
 * record, while detach() just lets the thread go. Either call leaves the Thread empty, so a thread
 * is joined or detached once.
 */
#include "app/shell/threads.h"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "app/platform/failure.h"

namespace orlisk::shell {

struct Thread::State {
  pthread_t handle{};
  std::string name;
  std::move_only_function<void()> body;
  std::source_location where;
  std::optional<std::string> failure;  // written by the thread, read after join
};

namespace {

void* thread_main(void* arg) {
  // The thread holds its own share of the state while it runs.
  auto* owned = static_cast<std::shared_ptr<Thread::State>*>(arg);
  std::shared_ptr<Thread::State> state = std::move(*owned);
  delete owned;
  // Linux limits a thread name to 16 bytes with the terminator and refuses a longer one instead of
  // cutting it.
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  set_current_thread_name(state->name);
  try {
    state->body();
  } catch (...) {
    Failure f = current_failure(state->where);
    state->failure = f.message;
    report_failure(f);
  }
  // Destroys what the body captured on this thread, before join() can return, even while the
  // handle still holds the State.
  state->body = nullptr;
  return nullptr;
}

}  // namespace

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    detach();
    state_ = std::move(other.state_);
  }
  return *this;
}

Thread::~Thread() { detach(); }

void Thread::detach() {
  if (!state_) return;
  pthread_detach(state_->handle);
  state_.reset();
}

Status Thread::join() {
  if (!state_) return fail("no thread to join");
  int rc = pthread_join(state_->handle, nullptr);
  auto state = std::move(state_);
  if (rc != 0) return fail(std::string("join thread: ") + std::strerror(rc));
  if (state->failure) return fail(*state->failure);
  return {};
}

Result<Thread> spawn_thread(std::string name, std::move_only_function<void()> body,
                            ThreadOptions options, std::source_location where) {
  auto state = std::make_shared<Thread::State>();
  state->name = std::move(name);
  state->body = std::move(body);
  state->where = where;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (options.stack_size > 0) {
    int rc = pthread_attr_setstacksize(&attr, options.stack_size);
    if (rc != 0) {
      pthread_attr_destroy(&attr);
      return fail("start thread " + state->name + ": " + std::strerror(rc));
    }
  }
  auto* arg = new std::shared_ptr<Thread::State>(state);
  int rc = pthread_create(&state->handle, &attr, &thread_main, arg);
  pthread_attr_destroy(&attr);
  // No thread took over the heap-allocated reference, so it is freed here; on success thread_main
  // deletes it.
  if (rc != 0) {
    delete arg;
    return fail("start thread " + state->name + ": " + std::strerror(rc));
  }
  return Thread(std::move(state));
}

}  // namespace orlisk::shell
