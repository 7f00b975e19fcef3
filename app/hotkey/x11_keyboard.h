// The keyboard hook's X11 side: watches every key of the desktop and takes
// the binding's completing presses away from the focused application.
//
// - Watching: XInput 2.2 raw key events on the root window, from the master
//   keyboard; an event whose source is an XTEST device counts as injected
//   (our own typing, xdotool), any other source as physical.
// - Swallowing: passive grabs (XIGrabKeycode, synchronous) of the presses
//   that complete the binding (grab_plan.h), with the Lock and NumLock
//   variants. When such a press arrives the hook decides: a press that
//   belongs to the held binding keeps the grab, so the application sees none
//   of the binding's keys until it ends; any other press is replayed to the
//   application as if nothing had grabbed it. After a Released edge the grab
//   is ended, so the keys that follow reach the application again (among
//   them the program's own paste).
// - While a grab is active the server may never send the raw release of the
//   grabbed key, but the grab's own release arrives; both are fed to the
//   hook's rules, which tolerate duplicates and releases without a press.
//
// Thread rule: owned by the hook thread, which makes every call; the X
// connection is its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/hotkey/hook_core.h"
#include "core/bindings.h"
#include "core/error.h"

namespace orlisk {

class X11Keyboard {
 public:
  // Opens a connection and starts watching. Fails with "cannot open X
  // display ..." or "the X server has no XInput 2.2".
  static Result<std::unique_ptr<X11Keyboard>> open();
  ~X11Keyboard();  // drops the grabs and closes the connection

  // The connection's file descriptor, readable when events arrive.
  int fd() const;

  // Replaces the passive grabs with the binding's. Returns the combinations
  // another program already grabbed: their presses cannot be swallowed.
  std::vector<std::string> grab(const HotkeyBinding& binding);

  // Ends the grab that a completing press started, if one is active: the
  // binding has ended without a key event (it was replaced while held).
  void end_grab();

  // Decides one key event: the hook's rules, asking for the real key state
  // through the given function.
  using KeyHandler =
      std::function<HookOutcome(const HookInput&, const std::function<KeysDown()>& keys_down)>;
  // Handles every event that has arrived and carries out each verdict.
  void dispatch(const KeyHandler& handler);

  // Implementation details follow.
  struct Impl;

 private:
  explicit X11Keyboard(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk
