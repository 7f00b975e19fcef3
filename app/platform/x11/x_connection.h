// Our own X connections (apart from GTK's) and the X errors they raise.
//
// Xlib's default error handler ends the process, and some requests fail in
// ordinary situations (a window that vanished, nothing focused without a
// window manager). Every connection opened here is registered with one
// process-wide error handler that records the connection's first error
// instead; errors of connections that are not ours (GTK's) go on to the
// handler installed before.
//
//   auto x = XConnection::open();
//   if (!x) return fail(x.error());
//   XGetInputFocus(x->get(), ...);
//   if (auto err = x->sync_errors()) ...;   // "BadWindow (X_GetProperty)"
//
// Once the process exits (exit handlers running), connections are neither
// opened nor closed any more: the system closes them (see the .cpp).
//
// Process-wide cell: the registry of our connections behind the error
// handler. Thread rule: a connection is used by one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

typedef struct _XDisplay Display;

namespace orlisk {

class XConnection {
 public:
  // Opens $DISPLAY. Fails with "cannot open X display" and the name.
  static Result<XConnection> open();

  XConnection(XConnection&& other) noexcept;
  XConnection& operator=(XConnection&& other) noexcept;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  Display* get() const { return display_; }

  // Waits until the server has handled every request so far; returns the
  // first error raised since the last call (as "BadWindow (X_GetProperty)"),
  // or none.
  std::optional<std::string> sync_errors();
  // The same without waiting: only errors that already arrived.
  std::optional<std::string> take_errors();

 private:
  explicit XConnection(Display* d) : display_(d) {}
  void close();
  Display* display_ = nullptr;
};

// Keycodes that the current keymap gives no keysym, in ascending order:
// keys no keyboard sends, free for synthetic input.
std::vector<unsigned> keycodes_without_keysyms(Display* display);

}  // namespace orlisk
