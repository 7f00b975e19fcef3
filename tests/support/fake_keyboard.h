// Key events that look physical to the keyboard hook: sent with XTEST but
// through the X server's own keyboard device ("Xvfb keyboard"), not the
// XTEST device, so they carry that device as their source.
#pragma once

#include <memory>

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk::test
