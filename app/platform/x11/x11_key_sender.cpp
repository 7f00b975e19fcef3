#include "app/platform/x11/x11_key_sender.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's Status macro would hide ours.
#undef Status

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/inject/injection_gate.h"
#include "app/inject/typing_plan.h"
#include "app/platform/x11/keyboard_devices.h"
#include "app/platform/x11/x_connection.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

constexpr auto kPasteStep = 10ms;
// After remapping the spare keys: clients re-read the keymap on the
// MappingNotify before the first key of the batch arrives.
constexpr auto kMappingSettle = 40ms;
// Between characters of one batch, and after a batch before its keys are
// remapped (the client must have translated every key of it by then).
constexpr auto kPerChar = 2ms;
constexpr auto kBatchDrain = 60ms;
constexpr std::size_t kMaxSpareKeys = 48;
// The evdev keycode of the V key, when the keymap has no v keysym at all.
constexpr KeyCode kEvdevV = 55;

std::string keysym_text(KeySym ks) {
  const char* name = XKeysymToString(ks);
  if (name) return name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%lx", ks);
  return buf;
}

constexpr std::string_view kQuitting = "no keys are pressed while the program quits";

// Process-wide cell: the hold of Control before V (test_set_control_hold).
std::atomic<std::chrono::milliseconds::rep> g_control_hold_ms{kPasteStep.count()};

// Keys this sender holds down; whatever is still down when it dies is
// released, in reverse order. No key is pressed once the gate closes.
class PressedKeys {
 public:
  PressedKeys(XConnection& x, const InjectionScope& scope) : x_(x), scope_(scope) {}
  ~PressedKeys() {
    for (auto it = down_.rbegin(); it != down_.rend(); ++it) {
      XTestFakeKeyEvent(x_.get(), *it, False, CurrentTime);
    }
    if (!down_.empty()) x_.sync_errors();
  }
  PressedKeys(const PressedKeys&) = delete;
  PressedKeys& operator=(const PressedKeys&) = delete;

  Status press(KeyCode kc, KeySym ks) {
    if (!scope_.may_press()) return fail(std::string(kQuitting));
    return send(kc, ks, true);
  }
  Status release(KeyCode kc, KeySym ks) { return send(kc, ks, false); }

 private:
  Status send(KeyCode kc, KeySym ks, bool down) {
    // Counted as held before the request: a press that failed half-way is
    // still released.
    if (down) down_.push_back(kc);
    const bool sent = XTestFakeKeyEvent(x_.get(), kc, down ? True : False, CurrentTime) != 0;
    std::optional<std::string> err = x_.sync_errors();
    if (!down) std::erase(down_, kc);
    if (!sent) err = "the XTEST extension refused the event";
    if (err) return fail("key event failed for " + keysym_text(ks) + ": " + *err);
    return {};
  }

  XConnection& x_;
  const InjectionScope& scope_;
  std::vector<KeyCode> down_;
};

// Spare keycodes for typing, from the top: the high keycodes are the ones
// no keyboard sends (the hook takes its one from the bottom).
std::vector<KeyCode> spare_keycodes(Display* d) {
  std::vector<unsigned> all = keycodes_without_keysyms(d);
  std::vector<KeyCode> spare;
  for (auto it = all.rbegin(); it != all.rend() && spare.size() < kMaxSpareKeys; ++it) {
    spare.push_back(static_cast<KeyCode>(*it));
  }
  return spare;
}

// Gives spare keycodes keysyms for one batch; clears every keycode it
// touched when it dies.
class SpareKeys {
 public:
  SpareKeys(XConnection& x, std::vector<KeyCode> codes) : x_(x), codes_(std::move(codes)) {}
  ~SpareKeys() {
    if (used_ == 0) return;
    std::this_thread::sleep_for(kBatchDrain);
    for (std::size_t i = 0; i < used_; ++i) map(codes_[i], NoSymbol);
    x_.sync_errors();
  }
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;

  std::size_t size() const { return codes_.size(); }
  KeyCode code(std::size_t i) const { return codes_[i]; }

  Status assign(const std::vector<std::uint32_t>& keysyms) {
    if (used_ > 0) std::this_thread::sleep_for(kBatchDrain);
    for (std::size_t i = 0; i < keysyms.size(); ++i) map(codes_[i], keysyms[i]);
    used_ = std::max(used_, keysyms.size());
    if (auto err = x_.sync_errors()) return fail("cannot remap spare keycodes: " + *err);
    std::this_thread::sleep_for(kMappingSettle);
    return {};
  }

 private:
  void map(KeyCode kc, KeySym ks) {
    // Both levels, so a held Shift does not change the character.
    KeySym syms[2] = {ks, ks};
    XChangeKeyboardMapping(x_.get(), kc, 2, syms, 1);
  }

  XConnection& x_;
  std::vector<KeyCode> codes_;
  std::size_t used_ = 0;
};

}  // namespace

X11KeySender::X11KeySender() = default;
X11KeySender::~X11KeySender() = default;

Result<XConnection*> X11KeySender::connection() {
  if (!x_) {
    auto x = XConnection::open();
    if (!x) return fail(std::move(x).error());
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(x->get(), &event_base, &error_base, &major, &minor)) {
      return fail("the X server has no XTEST extension");
    }
    x_ = std::make_unique<XConnection>(std::move(*x));
  }
  return x_.get();
}

Status X11KeySender::send_paste() {
  auto x = connection();
  if (!x) return fail(std::move(x).error());
  Display* d = (*x)->get();
  const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
  if (ctrl == 0) return fail("no keycode for Control_L");
  KeyCode v = XKeysymToKeycode(d, XK_v);
  if (v == 0) v = kEvdevV;

  auto scope = InjectionScope::enter();
  if (!scope) return fail(std::string(kQuitting));
  PressedKeys keys(**x, *scope);
  if (auto s = keys.press(ctrl, XK_Control_L); !s) return s;
  scope->pause(std::chrono::milliseconds(g_control_hold_ms.load()));
  if (auto s = keys.press(v, XK_v); !s) return s;
  std::this_thread::sleep_for(kPasteStep);
  if (auto s = keys.release(v, XK_v); !s) return s;
  std::this_thread::sleep_for(kPasteStep);
  return keys.release(ctrl, XK_Control_L);
}

Status X11KeySender::type_unicode(std::string_view text) {
  auto x = connection();
  if (!x) return fail(std::move(x).error());
  // Entered first, left last: the spare keys are cleared inside the scope.
  auto scope = InjectionScope::enter();
  if (!scope) return fail(std::string(kQuitting));
  SpareKeys spare(**x, spare_keycodes((*x)->get()));
  if (spare.size() == 0) return fail("no spare keycode to type with");

  PressedKeys keys(**x, *scope);
  for (const TypingBatch& batch : plan_typing(text, spare.size())) {
    if (auto s = spare.assign(batch.keysyms); !s) return s;
    for (std::size_t k : batch.strokes) {
      const KeySym ks = batch.keysyms[k];
      if (auto s = keys.press(spare.code(k), ks); !s) return s;
      if (auto s = keys.release(spare.code(k), ks); !s) return s;
      std::this_thread::sleep_for(kPerChar);
    }
  }
  return {};
}

Result<std::vector<std::string>> X11KeySender::held_modifiers() {
  auto x = connection();
  if (!x) return fail(std::move(x).error());
  std::vector<std::string> held = modifiers_down_on_real_keyboards((*x)->get());
  // A keyboard unplugged between the listing and the query raises an
  // error; it must not be left for the next key event to report.
  if (auto err = (*x)->sync_errors()) return fail("cannot read the keyboards: " + *err);
  return held;
}

Result<int> release_keys_held_by_xtest() {
  auto x = XConnection::open();
  if (!x) return fail(std::move(x).error());
  Display* d = x->get();
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    return fail("the X server has no XTEST extension");
  }
  int released = 0;
  for (XDeviceId id : keyboards_of_kind(d, KeyboardKind::Synthetic)) {
    std::optional<KeyBitmap> keys = keys_down_on(d, id);
    if (!keys) continue;
    for (unsigned kc = 8; kc < 256; ++kc) {
      if (key_is_down(*keys, kc)) {
        XTestFakeKeyEvent(d, kc, False, CurrentTime);
        ++released;
      }
    }
  }
  if (auto err = x->sync_errors()) return fail("cannot release held keys: " + *err);
  return released;
}

void test_set_control_hold(std::chrono::milliseconds hold) { g_control_hold_ms = hold.count(); }

}  // namespace orlisk
