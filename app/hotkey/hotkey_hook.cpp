/*
 * Runs the keyboard hook on its own thread and lets other threads steer it. The hook thread owns
 * the keyboard connection and the HookCore, dispatches key events through it and pushes the
 * resulting edges to the queue. Other threads leave a new binding or a stop request in the shared
 * state and then write to a pipe, which ends the thread's poll. Installing claims a process-wide
 * flag first, so one hook exists at a time, and shutdown joins the thread.
 */
#include "app/hotkey/hotkey_hook.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "app/dictation/hotkey_queue.h"
#include "app/hotkey/hook_core.h"
#include "app/hotkey/x11_keyboard.h"
#include "app/log/log.h"
#include "app/platform/threads.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::platform::x11::hotkey";

// Process-wide cell: whether a hook was installed in this process.
std::atomic<bool> g_installed{false};

}  // namespace

// Shared by the hook thread and the handle.
struct HotkeyHook::Shared {
  std::shared_ptr<HotkeyQueue> events;  // constant
  int wake_read = -1;                   // constant; closed by the destructor
  int wake_write = -1;

  std::atomic<bool> stop{false};

  // Guarded by mu: a binding waiting for the hook thread.
  std::mutex mu;
  // Holds one binding, so of several updates made before the thread looks, only the last is
  // applied.
  std::optional<HotkeyBinding> pending;

  ~Shared() {
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
  }
  // The result is ignored on purpose: the pipe is non-blocking, and a write refused because it is
  // full means unread bytes are already there to end the poll.
  void wake() const {
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write, &b, 1);
  }
  std::optional<HotkeyBinding> take_pending() {
    std::lock_guard lock(mu);
    return std::exchange(pending, std::nullopt);
  }
};

namespace {

// A combination that could not be taken is only a warning; the hook keeps running.
void log_taken(const std::vector<std::string>& taken) {
  for (const std::string& label : taken) {
    log::warn(kTarget,
              "hotkey combination already grabbed by another program; its keys reach the "
              "application",
              {log::text("binding", label)});
  }
}

// `keyboard` is owned by this thread alone (shared only to pass through a
// copyable std::function).
void hook_thread(std::shared_ptr<HotkeyHook::Shared> shared, std::shared_ptr<X11Keyboard> keyboard,
                 HotkeyBinding binding) {
  HookCore core(binding);
  log_taken(keyboard->grab(binding));
  log::info(kTarget, "keyboard hook installed");
  const auto on_key = [&](const HookInput& in, const std::function<KeysDown()>& keys_down) {
    HookOutcome out = core.on_key(in, keys_down);
    if (out.edge) shared->events->push(*out.edge);
    return out;
  };
  while (!shared->stop.load()) {
    keyboard->dispatch(on_key);
    if (std::optional<HotkeyBinding> next = shared->take_pending()) {
      // When the change ends a hold, the running grab is ended and Released is queued before the
      // new grabs are made, so the dictation loop is not left with an open press.
      if (std::optional<HotkeyEdge> edge = core.set_binding(*next)) {
        keyboard->end_grab();
        shared->events->push(*edge);
      }
      log_taken(keyboard->grab(*next));
      // Applying the grabs may have queued events: handle them before waiting.
      keyboard->dispatch(on_key);
    }
    // Waits without a timeout for the keyboard or the pipe. An update that arrives after
    // take_pending() has left a byte in the pipe, so the poll returns at once and the next pass
    // applies it.
    pollfd fds[2] = {{keyboard->fd(), POLLIN, 0}, {shared->wake_read, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      char buf[64];
      // Empties the pipe, so several wakes cost one pass. The loop relies on the non-blocking read
      // end, since a blocking read would hang once the bytes are gone. Stop and pending are
      // checked after this, and both are set before their byte is written, so neither is missed.
      while (::read(shared->wake_read, buf, sizeof buf) > 0) {
      }
    }
  }
  keyboard.reset();  // drops the grabs
  log::info(kTarget, "keyboard hook removed");
}

}  // namespace

HotkeyHook::HotkeyHook(std::shared_ptr<Shared> shared, std::thread thread)
    : shared_(std::move(shared)), thread_(std::move(thread)) {}

HotkeyHook::~HotkeyHook() { shutdown(); }

void HotkeyHook::update_binding(const HotkeyBinding& binding) {
  {
    std::lock_guard lock(shared_->mu);
    shared_->pending = binding;
  }
  // Written after the binding is stored, so the woken thread finds it.
  shared_->wake();
  log::info(kTarget, "hotkey binding updated", {log::text("binding", binding_label(binding))});
}

void HotkeyHook::shutdown() {
  // After the first join the thread is no longer joinable, which makes the destructor's call
  // harmless after an explicit shutdown.
  if (!thread_.joinable()) return;
  shared_->stop.store(true);
  shared_->wake();
  thread_.join();
}

Result<std::unique_ptr<HotkeyHook>> install_hotkey_hook(std::shared_ptr<HotkeyQueue> events,
                                                        const HotkeyBinding& binding) {
  bool expected = false;
  // Test and set are one atomic step, so of two simultaneous installs exactly one goes on.
  if (!g_installed.compare_exchange_strong(expected, true)) {
    return fail("hotkey hook already initialized");
  }
  auto keyboard = X11Keyboard::open();
  if (!keyboard) {
    // Gives the claim back, so an install can be tried again once the keyboard can be opened.
    g_installed.store(false);
    return fail(with_context(std::move(keyboard).error(), "cannot install the keyboard hook"));
  }
  auto shared = std::make_shared<HotkeyHook::Shared>();
  shared->events = std::move(events);
  int fds[2];
  // O_NONBLOCK serves both the draining loop and wake(); O_CLOEXEC keeps the pipe out of programs
  // this process starts.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_installed.store(false);
    return fail(with_context(Error(std::strerror(errno)), "failed to spawn hotkey thread"));
  }
  shared->wake_read = fds[0];
  shared->wake_write = fds[1];
  std::shared_ptr<X11Keyboard> kb = std::move(*keyboard);
  auto thread = spawn_joinable("win-hotkey-hook", [shared, kb, binding]() mutable {
    // Empties the closure's own pointer as the keyboard is handed over; otherwise the reset at the
    // end of hook_thread would not be the last reference and the grabs would outlive it.
    hook_thread(std::move(shared), std::exchange(kb, nullptr), binding);
  });
  // Drops the installer's reference for the same reason, leaving the keyboard to the hook thread.
  kb.reset();
  if (!thread) {
    return fail(with_context(std::move(thread).error(), "failed to spawn hotkey thread"));
  }
  return std::make_unique<HotkeyHook>(std::move(shared), std::move(*thread));
}

// Clears only the flag; it does not stop a running hook, so shutdown must come first.
void test_reset_hotkey_hook_cell() { g_installed.store(false); }

}  // namespace orlisk
