/*
 * Presses keys through XTest on a chosen slave keyboard device. The constructor opens the display
 * and the device, and the hotkey methods all go through hold_hotkey, which wraps an action between
 * press and release of Control and Super.
 */
#include "support/fake_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "support/command.h"

namespace orlisk::test {

struct FakeKeyboard::Impl {
  Display* d = nullptr;
  XDevice* device = nullptr;
  ~Impl() {
    // The device is closed first because that call needs the display connection.
    if (device) XCloseDevice(d, device);
    if (d) XCloseDisplay(d);
  }
};

FakeKeyboard::FakeKeyboard() : impl_(std::make_unique<Impl>()) {
  impl_->d = XOpenDisplay(nullptr);
  if (!impl_->d) return;
  int n = 0;
  XIDeviceInfo* info = XIQueryDevice(impl_->d, XIAllDevices, &n);
  for (int i = 0; i < n && !impl_->device; ++i) {
    const std::string_view name = info[i].name ? info[i].name : "";
    // Takes the first slave keyboard whose name lacks XTEST, passing over the server's built-in
    // test keyboard.
    if (info[i].use == XISlaveKeyboard && name.find("XTEST") == std::string_view::npos) {
      impl_->device = XOpenDevice(impl_->d, static_cast<XID>(info[i].deviceid));
    }
  }
  if (info) XIFreeDeviceInfo(info);
}

FakeKeyboard::~FakeKeyboard() = default;

bool FakeKeyboard::ok() const { return impl_->d && impl_->device; }

void FakeKeyboard::key(unsigned keycode, bool press) {
  if (!ok()) return;
  XTestFakeDeviceKeyEvent(impl_->d, impl_->device, keycode, press ? True : False, nullptr, 0,
                          CurrentTime);
  // Waits until the server has processed the event; otherwise it could sit in Xlib's output buffer
  // during the sleeps that follow.
  XSync(impl_->d, False);
}

bool FakeKeyboard::speak_holding_hotkey(const std::string& speech_path) {
  bool played = false;
  hold_hotkey([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Blocks until the player exits, so the keys stay down for the whole speech, with 300 ms of
    // margin on both sides.
    played = run_command("paplay " + shell_quote(speech_path)).has_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  return played;
}

void FakeKeyboard::press_hotkey(std::chrono::milliseconds held) {
  hold_hotkey([held] { std::this_thread::sleep_for(held); });
}

void FakeKeyboard::hold_hotkey(const std::function<void()>& while_held) {
  using namespace std::chrono_literals;
  // Without a display or device the keycodes are 0 and key() does nothing, but while_held still
  // runs.
  const unsigned ctrl = ok() ? XKeysymToKeycode(impl_->d, XK_Control_L) : 0;
  const unsigned win = ok() ? XKeysymToKeycode(impl_->d, XK_Super_L) : 0;
  key(ctrl, true);
  std::this_thread::sleep_for(30ms);
  key(win, true);
  while_held();
  // Released in reverse order, so Control is down for the whole time Super is.
  key(win, false);
  std::this_thread::sleep_for(30ms);
  key(ctrl, false);
}

}  // namespace orlisk::test
