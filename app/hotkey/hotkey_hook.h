// The global hotkey: a keyboard hook on a thread of its own,
// "win-hotkey-hook", that watches every key of the desktop, sends Pressed
// when the binding becomes fully held and Released when it is let go, and
// keeps the binding's own keys from the focused application while it is
// held. Injected key events (the program's own paste and typing) never count.
//
//   auto events = std::make_shared<HotkeyQueue>();
//   auto hook = install_hotkey_hook(events, config.hotkey.binding);
//   if (!hook) return fail(hook.error());       // service start fails
//   (*hook)->update_binding(new_binding);        // after each settings save
//   (*hook)->shutdown();                         // at quit; joins the thread
//
// One hook per process: a second install fails. Process-wide cell: the
// installed flag. Thread rule: install on the set-up thread; update and
// shutdown from any thread; the hook's state lives on its own thread.
#pragma once

#include <memory>
#include <thread>

#include "app/dictation/engine_ports.h"
#include "core/bindings.h"
#include "core/error.h"

namespace orlisk {

class HotkeyQueue;

class HotkeyHook final : public HotkeyHookHandle {
 public:
  ~HotkeyHook() override;  // shuts down when still running
  // Hands the new binding to the hook thread, which applies it at once:
  // Released when the held binding no longer matches, and new grabs.
  void update_binding(const HotkeyBinding& binding) override;
  // Stops the hook thread and waits for it; a second call does nothing.
  void shutdown() override;

  // Implementation details follow.
  struct Shared;
  HotkeyHook(std::shared_ptr<Shared> shared, std::thread thread);

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;  // joined by shutdown()
};

// Starts the hook with the edges' queue and the first binding. Fails with
// "hotkey hook already initialized" on a second call, with the window
// system's error when the keyboard cannot be watched (then a later call may
// try again), or with "failed to spawn hotkey thread" over the system's
// error.
Result<std::unique_ptr<HotkeyHook>> install_hotkey_hook(std::shared_ptr<HotkeyQueue> events,
                                                        const HotkeyBinding& binding);

// Lets a test process install a hook again after shutting the last down.
void test_reset_hotkey_hook_cell();

}  // namespace orlisk
