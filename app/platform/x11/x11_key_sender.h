// The X11 KeySender: synthetic key events through the XTEST extension on a
// connection of its own. Ctrl+V is pressed with the keymap's Control_L and
// v keys; text is typed layout-independently through spare keycodes that
// are given the characters' keysyms a batch at a time (see typing_plan.h)
// and cleared again afterwards.
//
// Every key pressed here is released on every path, failure included, so no
// modifier ever stays held by the program. Each run holds an InjectionScope
// (injection_gate.h): once quitting has begun no key is pressed any more,
// and a run in progress releases what it holds and stops. A process killed
// between a press and its release still leaves the key down in the server;
// the next start-up releases it (release_keys_held_by_xtest).
//
// Thread rule: one thread at a time (the dictation worker); the connection
// is opened on first use.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "app/inject/key_sender.h"

namespace orlisk {

class XConnection;

class X11KeySender final : public KeySender {
 public:
  X11KeySender();
  ~X11KeySender() override;

  // Control_L down, v down, v up, Control_L up, 10 ms apart. Fails with
  // "cannot open X display ...", "no keycode for <keysym>",
  // "key event failed for <keysym>: <X error>" or, while the program quits,
  // "no keys are pressed while the program quits".
  Status send_paste() override;
  // One key press and release per character (a line break is Return).
  // Fails as send_paste does, or with "no spare keycode to type with".
  Status type_unicode(std::string_view text) override;
  // The modifiers down on the server's real keyboards (every keyboard but
  // the XTEST ones). Fails with "cannot open X display ..." or "cannot read
  // the keyboards: <X error>".
  Result<std::vector<std::string>> held_modifiers() override;

 private:
  Result<XConnection*> connection();
  std::unique_ptr<XConnection> x_;
};

// Releases every key the X server's XTEST keyboard devices still hold (an
// earlier process ended between a press and its release; autorepeat would
// type that key on and on). Keys held on real keyboards are left alone.
// Returns how many keys were released; fails with "cannot open X display
// ..." or the X error.
Result<int> release_keys_held_by_xtest();

// Test hook for whole-program tests (tests/programs): how long send_paste
// holds Control alone before it presses V (10 ms unless set), so a test can
// quit or kill the program while a paste is between its key presses. A quit
// ends the hold at once. Process-wide cell; any thread.
void test_set_control_hold(std::chrono::milliseconds hold);

}  // namespace orlisk
