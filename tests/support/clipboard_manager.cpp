/*
 * Acts as a clipboard manager on the X selection thread. A save is a chain of asynchronous
 * conversions: serve starts it by asking for TARGETS, each SelectionNotify stores one answer and
 * asks for the next target, and the end of the queue takes the clipboard and answers the saved
 * request. Afterwards serve hands out the stored copies until another program takes the clipboard.
 * Only the two atomics are read by callers on other threads.
 */
#include "support/clipboard_manager.h"

#include <X11/Xatom.h>

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "support/x_selection_thread.h"

namespace orlisk::test {

struct ClipboardManager::Impl {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard, manager, save_targets, targets, multiple, timestamp, incoming;
  std::atomic<int> saves{0};
  std::atomic<bool> owns{false};

  struct Copy {
    Atom type;
    int format;
    std::vector<unsigned char> data;  // format 32: longs, as Xlib keeps them
    int items;
  };
  std::map<Atom, Copy> copies;  // thread only
  // The save in progress.
  bool saving = false;
  // Kept for the whole save, because its reply goes out only after the last target was fetched.
  XSelectionRequestEvent save_request{};
  std::deque<Atom> pending;
  Atom fetching = None;
  // Last: its thread stops before the state above goes.
  XSelectionThread x;

  void reply(const XSelectionRequestEvent& req, Atom property) { x.reply(req, property); }

  void serve(const XSelectionRequestEvent& req) {
    // By ICCCM, an obsolete requestor may name no property; the target atom then serves as the
    // property name.
    Atom property = req.property == None ? req.target : req.property;
    if (req.selection == manager) {
      // A second save request during a running one falls through to the refusal below, so the
      // first one's state stays intact.
      if (req.target == save_targets && !saving) {
        saving = true;
        save_request = req;
        copies.clear();
        XConvertSelection(d, clipboard, targets, incoming, w, CurrentTime);
        // No reply yet: fetch_next sends it when the copies are complete.
        return;
      }
      if (req.target == targets) {
        Atom list[] = {targets, save_targets};
        XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 2);
        return reply(req, property);
      }
      return reply(req, None);
    }
    if (req.selection == clipboard && owns) {
      if (req.target == targets) {
        std::vector<Atom> list{targets};
        for (auto& [atom, copy] : copies) list.push_back(atom);
        XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        return reply(req, property);
      }
      auto it = copies.find(req.target);
      // A target that was not copied is refused, which X expresses as a reply with property None.
      if (it == copies.end()) return reply(req, None);
      XChangeProperty(d, req.requestor, property, it->second.type, it->second.format,
                      PropModeReplace, it->second.data.data(), it->second.items);
      return reply(req, property);
    }
    reply(req, None);
  }

  bool read_incoming(Copy& out) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 64 MiB is read at once. True deletes the property
    // when it was read to its end, leaving it free for the next conversion.
    if (XGetWindowProperty(d, w, incoming, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success || !data) {
      return false;
    }
    // Xlib returns format 32 items as longs: with 8-byte longs, 3 atoms take 24 bytes, not 12.
    // Formats 8 and 16 take 1 and 2 bytes an item.
    const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
    out = {type, format, std::vector<unsigned char>(data, data + items * unit),
           static_cast<int>(items)};
    XFree(data);
    return true;
  }

  void fetch_next() {
    if (pending.empty()) {
      // Saved: keep the content on the clipboard, then answer the program
      // (which may look at once).
      owns = x.take(clipboard);
      saving = false;
      ++saves;
      reply(save_request, save_request.property == None ? save_targets : save_request.property);
      return;
    }
    fetching = pending.front();
    pending.pop_front();
    XConvertSelection(d, clipboard, fetching, incoming, w, CurrentTime);
  }

  void on_notify(const XSelectionEvent& ev) {
    // An answer that arrives outside a save has no request to belong to.
    if (!saving) return;
    Copy copy;
    const bool got = ev.property != None && read_incoming(copy);
    if (ev.target == targets) {
      if (got) {
        const auto* atoms = reinterpret_cast<const Atom*>(copy.data.data());
        for (int i = 0; i < copy.items; ++i) {
          const Atom a = atoms[i];
          // These targets describe the selection or trigger an action and carry no content to
          // copy.
          if (a != targets && a != multiple && a != timestamp && a != save_targets) {
            pending.push_back(a);
          }
        }
      }
      // If TARGETS itself failed, nothing is pending and the save ends at once with no copies.
      return fetch_next();
    }
    // A target whose conversion failed is left out, and the save goes on with the rest.
    if (got) copies[ev.target] = std::move(copy);
    fetch_next();
  }

  void on_event(const XEvent& ev) {
    if (ev.type == SelectionRequest) serve(ev.xselectionrequest);
    if (ev.type == SelectionNotify) on_notify(ev.xselection);
    if (ev.type == SelectionClear && ev.xselectionclear.selection == clipboard) owns = false;
  }
};

ClipboardManager::ClipboardManager() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.d = m.x.display();
  if (!m.d) return;
  m.w = m.x.window();
  m.clipboard = m.x.atom("CLIPBOARD");
  m.manager = m.x.atom("CLIPBOARD_MANAGER");
  m.save_targets = m.x.atom("SAVE_TARGETS");
  m.targets = m.x.atom("TARGETS");
  m.multiple = m.x.atom("MULTIPLE");
  m.timestamp = m.x.atom("TIMESTAMP");
  m.incoming = m.x.atom("ORLISK_TEST_CLIPBOARD_COPY");
  // The event thread starts only once the atoms are known and the selection is held, since its
  // handler reads them.
  if (!m.x.take(m.manager)) return;
  m.x.start([&m](const XEvent& ev) { m.on_event(ev); });
}

ClipboardManager::~ClipboardManager() = default;

bool ClipboardManager::ok() const { return impl_->x.running(); }
int ClipboardManager::saves() const { return impl_->saves; }
bool ClipboardManager::owns_clipboard() const { return impl_->owns; }

}  // namespace orlisk::test
