/*
 * Turns X key events into calls of the hook's handler and carries the verdicts out on the server.
 * open() fills the device ids and modifier masks, grab() builds passive grabs from those masks,
 * and dispatch() drains the queue, passing raw and grabbed key events alike to Impl::handle. A
 * grabbed press freezes the keyboard until handle answers it with a replay or a thaw. After a
 * modifier remap the masks must be read again before the grabs are rebuilt, which dispatch() does
 * once the queue is empty.
 */
#include "app/hotkey/x11_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#undef Status

#include <algorithm>
#include <array>
#include <set>

#include "app/hotkey/grab_plan.h"
#include "app/hotkey/x11_keymap.h"
#include "app/log/log.h"
#include "app/platform/x11/keyboard_devices.h"
#include "app/platform/x11/x_connection.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::platform::x11::hotkey";

struct Grab {
  int keycode;
  std::vector<XIGrabModifiers> mods;
};

// Rebuilds a binding from one planned grab to reuse its label: held Ctrl completed by Shift
// becomes the modifiers Ctrl, Shift with no key.
std::string label_of(const GrabSpec& grab) {
  HotkeyBinding b;
  for (const HookKey& h : grab.held) b.modifiers.push_back(h.modifier);
  if (grab.key.kind == HookKey::Kind::Modifier) {
    b.modifiers.push_back(grab.key.modifier);
  } else {
    b.key = std::string(grab.key.name);
  }
  return binding_label(b);
}

}  // namespace

struct X11Keyboard::Impl {
  XConnection x;
  int xi_opcode = 0;
  int master = 0;
  bool have_xtest = false;
  std::set<int> xtest_devices;
  std::vector<Grab> grabs;
  unsigned modmask[256] = {};  // keycode -> its modifier bit
  // Zero when no modifier carries Num_Lock; the NumLock variants in states_for then fall together
  // with the others.
  unsigned numlock = 0;
  int spare_keycode = 0;       // no keysym: a harmless key for the mask pair
  bool grab_active = false;
  bool regrab = false;
  HotkeyBinding binding;

  explicit Impl(XConnection c) : x(std::move(c)) {}

  Display* d() const { return x.get(); }
  Window root() const { return DefaultRootWindow(x.get()); }

  void read_devices() {
    xtest_devices.clear();
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(d(), XIAllDevices, &n);
    for (int i = 0; i < n; ++i) {
      if (info[i].use == XIMasterKeyboard && master == 0) master = info[i].deviceid;
      if (info[i].use == XISlaveKeyboard && is_synthetic_keyboard(info[i].name ? info[i].name : "")) {
        xtest_devices.insert(info[i].deviceid);
      }
    }
    if (info) XIFreeDeviceInfo(info);
  }

  void read_modifiers() {
    std::fill(std::begin(modmask), std::end(modmask), 0u);
    numlock = 0;
    XModifierKeymap* mm = XGetModifierMapping(d());
    if (!mm) return;
    const KeyCode num = XKeysymToKeycode(d(), XStringToKeysym("Num_Lock"));
    for (int m = 0; m < 8; ++m) {
      for (int k = 0; k < mm->max_keypermod; ++k) {
        // The map is eight rows of max_keypermod slots. With 4 slots a row, Control is row 2,
        // slots 8 to 11, and its keys get the bit 1 << 2 = 4.
        const KeyCode kc = mm->modifiermap[m * mm->max_keypermod + k];
        // Empty slots hold 0. num is 0 too when no key gives Num_Lock, so without this skip an
        // empty slot would pass for NumLock.
        if (kc == 0) continue;
        modmask[kc] |= 1u << m;
        if (kc == num) numlock = 1u << m;
      }
    }
    XFreeModifiermap(mm);
  }

  void find_spare_keycode() {
    // The lowest one: text typing takes its spare keys from the top.
    std::vector<unsigned> spare = keycodes_without_keysyms(d());
    if (!spare.empty()) spare_keycode = static_cast<int>(spare.front());
  }

  void ungrab_all() {
    for (Grab& g : grabs) {
      XIUngrabKeycode(d(), master, g.keycode, root(), static_cast<int>(g.mods.size()),
                      g.mods.data());
    }
    grabs.clear();
  }

  // Modifier states under which `grab` completes the binding.
  std::vector<unsigned> states_for(const GrabSpec& grab) const {
    std::vector<unsigned> states{0};
    for (const HookKey& held : grab.held) {
      // A set, because the left and right key of a modifier usually share one bit. If no key of a
      // held modifier has a bit, states becomes empty and grab() passes the combination over.
      std::set<unsigned> masks;
      for (unsigned kc : keycodes_for_hook_key(held)) {
        if (kc < 256 && modmask[kc]) masks.insert(modmask[kc]);
      }
      std::vector<unsigned> next;
      for (unsigned s : states) {
        for (unsigned m : masks) next.push_back(s | m);
      }
      states = std::move(next);
    }
    std::vector<unsigned> out;
    for (unsigned s : states) {
      // A passive grab matches the exact modifier state, so the lock variants have to be asked for
      // too. Ctrl+Shift is 4 | 1 = 5; with NumLock on 16 the result is 5, 7, 21 and 23, and with
      // no NumLock bit just 5 and 7.
      for (unsigned lock : {0u, static_cast<unsigned>(LockMask), numlock, LockMask | numlock}) {
        if (std::ranges::find(out, s | lock) == out.end()) out.push_back(s | lock);
      }
    }
    return out;
  }

  KeysDown keys_down() {
    std::array<char, 32> keys{};
    XQueryKeymap(d(), keys.data());
    // Self-contained: `named` outlives this call.
    auto any = [keys](const HookKey& k) {
      return std::ranges::any_of(keycodes_for_hook_key(k), [&keys](unsigned kc) {
        // One bit per keycode, lowest bit first: 37 is byte 4, bit 5.
        return kc < 256 && ((keys[kc / 8] >> (kc % 8)) & 1);
      });
    };
    KeysDown out;
    out.ctrl = any(HookKey::mod(HotkeyModifier::Ctrl));
    out.shift = any(HookKey::mod(HotkeyModifier::Shift));
    out.meta = any(HookKey::mod(HotkeyModifier::Meta));
    out.alt_left = any(HookKey::mod(HotkeyModifier::Alt, AltSide::Left));
    out.alt_right = any(HookKey::mod(HotkeyModifier::Alt, AltSide::Right));
    out.named = [any](std::string_view name) { return any(HookKey::named(name)); };
    return out;
  }

  // Gives the keyboard back to the focused application. A grab activated by
  // a press lasts until that key comes up; kept past the Released edge, it
  // would take keys meant for the application, the program's own Ctrl+V
  // included.
  void end_grab() {
    if (!grab_active) return;
    XIUngrabDevice(d(), master, CurrentTime);
    grab_active = false;
  }

  void inject_mask() {
    if (!have_xtest || spare_keycode == 0) return;
    static bool noted = false;  // hook thread only
    if (!noted) {
      noted = true;
      log::info(kTarget,
                "X11 cannot hold back a Win release; a harmless key pair is injected before "
                "the next key instead");
    }
    XTestFakeKeyEvent(d(), static_cast<unsigned>(spare_keycode), True, CurrentTime);
    XTestFakeKeyEvent(d(), static_cast<unsigned>(spare_keycode), False, CurrentTime);
  }

  void handle(const KeyHandler& handler, int keycode, bool press, int source, bool from_grab) {
    HookInput in{hook_key_for_keycode(static_cast<unsigned>(keycode)), press,
                 xtest_devices.contains(source)};
    const HookOutcome out = handler(in, [this] { return keys_down(); });
    // The grabs are synchronous, so a grabbed press leaves the keyboard frozen until one of these
    // two calls; raw events and releases need no answer. Replay also drops the grab, so
    // grab_active is not set for it.
    if (from_grab && press) {
      if (out.verdict == HookVerdict::Pass) {
        XIAllowEvents(d(), master, XIReplayDevice, CurrentTime);
      } else {
        XIAllowEvents(d(), master, XIAsyncDevice, CurrentTime);
        grab_active = true;
      }
    }
    // Follows the answer above, so a swallowed press that also ends the binding drops the grab it
    // has just kept. The mask pair comes after this, because keys sent under an active grab would
    // go to this connection and not to the application.
    if (out.edge == HotkeyEdge::Released) end_grab();
    if (out.verdict == HookVerdict::SwallowAndMaskMeta) inject_mask();
    // Xlib buffers these requests; an answer left unsent would keep the keyboard frozen.
    XFlush(d());
  }
};

X11Keyboard::X11Keyboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Keyboard::~X11Keyboard() {
  impl_->end_grab();
  impl_->ungrab_all();
  impl_->x.sync_errors();
}

Result<std::unique_ptr<X11Keyboard>> X11Keyboard::open() {
  auto x = XConnection::open();
  if (!x) return fail(std::move(x).error());
  auto impl = std::make_unique<Impl>(std::move(*x));
  Display* d = impl->d();
  int event = 0, error = 0;
  int major = 2, minor = 2;
  // major and minor go in as the version wanted and come back as the server's: 2.2 gives 202 and
  // passes, 2.1 gives 201 and is refused.
  if (!XQueryExtension(d, "XInputExtension", &impl->xi_opcode, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success || major * 100 + minor < 202) {
    return fail("the X server has no XInput 2.2");
  }
  int tb = 0, te = 0, tmaj = 0, tmin = 0;
  impl->have_xtest = XTestQueryExtension(d, &tb, &te, &tmaj, &tmin);
  impl->read_devices();
  if (impl->master == 0) return fail("the X server has no master keyboard");
  impl->read_modifiers();
  impl->find_spare_keycode();

  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> raw{}, hier{};
  XISetMask(raw.data(), XI_RawKeyPress);
  XISetMask(raw.data(), XI_RawKeyRelease);
  XISetMask(hier.data(), XI_HierarchyChanged);
  // Raw events from the master devices come once per key; selecting all devices would add the
  // slave's copy. Hierarchy changes can be selected for XIAllDevices alone.
  XIEventMask masks[2] = {{XIAllMasterDevices, static_cast<int>(raw.size()), raw.data()},
                          {XIAllDevices, static_cast<int>(hier.size()), hier.data()}};
  XISelectEvents(d, impl->root(), masks, 2);
  if (auto err = impl->x.sync_errors()) return fail("cannot watch the keyboard: " + *err);
  return std::unique_ptr<X11Keyboard>(new X11Keyboard(std::move(impl)));
}

int X11Keyboard::fd() const { return ConnectionNumber(impl_->d()); }

std::vector<std::string> X11Keyboard::grab(const HotkeyBinding& binding) {
  Impl& m = *impl_;
  m.binding = binding;
  // Done before the new grabs are made, since ungrabbing afterwards would also take away new ones
  // on the same key and state.
  m.ungrab_all();
  std::vector<std::string> taken;
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  XISetMask(bits.data(), XI_KeyPress);
  XISetMask(bits.data(), XI_KeyRelease);
  XIEventMask mask{m.master, static_cast<int>(bits.size()), bits.data()};
  for (const GrabSpec& grab : plan_grabs(binding)) {
    std::vector<XIGrabModifiers> mods;
    for (unsigned s : m.states_for(grab)) mods.push_back({static_cast<int>(s), 0});
    if (mods.empty()) continue;
    bool refused = false;
    for (unsigned kc : keycodes_for_hook_key(grab.key)) {
      // XIGrabKeycode writes the refused states back into the array it is given, so each call gets
      // a copy and mods stays whole for the next keycode and for the ungrab.
      std::vector<XIGrabModifiers> asked = mods;
      const int failed = XIGrabKeycode(m.d(), m.master, static_cast<int>(kc), m.root(),
                                       XIGrabModeSync, XIGrabModeAsync, False, &mask,
                                       static_cast<int>(asked.size()), asked.data());
      // The result counts refused states: one of four is enough to report the combination, while
      // the other three are held. The record below is therefore kept either way.
      if (failed > 0) refused = true;
      m.grabs.push_back({static_cast<int>(kc), mods});
    }
    if (refused) taken.push_back(label_of(grab));
  }
  m.x.sync_errors();
  return taken;
}

void X11Keyboard::end_grab() {
  impl_->end_grab();
  XFlush(impl_->d());
}

void X11Keyboard::dispatch(const KeyHandler& handler) {
  Impl& m = *impl_;
  Display* d = m.d();
  // Runs until Xlib's own queue is empty: events already read from the socket no longer make fd()
  // readable.
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MappingNotify) {
      XRefreshKeyboardMapping(&ev.xmapping);
      if (ev.xmapping.request == MappingModifier) m.regrab = true;
      continue;
    }
    XGenericEventCookie* cookie = &ev.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != m.xi_opcode ||
        !XGetEventData(d, cookie)) {
      continue;
    }
    switch (cookie->evtype) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease: {
        const auto* r = static_cast<const XIRawEvent*>(cookie->data);
        m.handle(handler, r->detail, cookie->evtype == XI_RawKeyPress, r->sourceid, false);
        break;
      }
      case XI_KeyPress:
      case XI_KeyRelease: {
        const auto* e = static_cast<const XIDeviceEvent*>(cookie->data);
        m.handle(handler, e->detail, cookie->evtype == XI_KeyPress, e->sourceid, true);
        break;
      }
      case XI_HierarchyChanged:
        m.read_devices();
        break;
      default:
        break;
    }
    XFreeEventData(d, cookie);
  }
  if (m.regrab) {
    m.regrab = false;
    m.read_modifiers();
    grab(m.binding);
  }
  if (auto err = m.x.take_errors()) {
    log::debug(kTarget, "X error on the hook's connection", {log::display("error", *err)});
  }
}

}  // namespace orlisk
