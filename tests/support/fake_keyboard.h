// Key events that look physical to the keyboard hook: sent with XTEST but
// through the X server's own keyboard device ("Xvfb keyboard"), not the
// XTEST device, so they carry that device as their source.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace orlisk::test {

class FakeKeyboard {
 public:
  FakeKeyboard();   // own X connection; see ok()
  ~FakeKeyboard();
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  // Whether the display and its keyboard device could be opened.
  bool ok() const;
  // Presses or releases the key with that X keycode; waits until the
  // server has it.
  void key(unsigned keycode, bool press);
  // Dictates as a user does: holds Ctrl+Win (the default hotkey), Control
  // first, plays the WAV file at speech_path into the virtual microphone
  // with a pause before and after, and lets go in reverse order. False when
  // paplay failed.
  bool speak_holding_hotkey(const std::string& speech_path);
  // Holds Ctrl+Win (the default hotkey), Control first, while `while_held`
  // runs, and lets go in reverse order.
  void hold_hotkey(const std::function<void()>& while_held);
  // One press of Ctrl+Win held for `held` (a tap when short).
  void press_hotkey(std::chrono::milliseconds held);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk::test
