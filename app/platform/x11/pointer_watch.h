// The pointer as seen on an X connection of its own: where it is relative
// to a window, and a wait that ends when it moves. The wait listens to the
// raw motion of every pointer (XInput 2), so a thread that follows the
// pointer sleeps for as long as nobody touches the mouse instead of polling.
//
//   auto watch = PointerWatch::open();
//   for (;;) {
//     auto spot = (*watch)->query(window);   // one request
//     (*watch)->wait_for_motion();           // sleeps until the mouse moves
//   }
//
// Thread rule: query and wait_for_motion are made by one thread at a time;
// wake may be called from any thread.
#pragma once

#include <memory>
#include <optional>

#include "core/error.h"
#include "core/posix_file.h"
#include "app/platform/x11/x_connection.h"

namespace orlisk {

// Where the pointer is, in physical screen pixels, and where the window's
// top left corner is (the window is found relative to the pointer, in the
// same request).
struct PointerSpot {
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
};

class PointerWatch {
 public:
  // Opens $DISPLAY. Fails without a display; without XInput 2 the watch
  // still answers queries, and wait_for_motion returns at once.
  static Result<std::unique_ptr<PointerWatch>> open();
  ~PointerWatch();
  PointerWatch(const PointerWatch&) = delete;
  PointerWatch& operator=(const PointerWatch&) = delete;

  // Whether wait_for_motion really waits for motion.
  bool hears_motion() const { return xi_opcode_ >= 0; }

  // The pointer relative to the screen and to `window`. Fails with the X
  // error when the window is gone; none when the pointer is on another
  // screen.
  Result<std::optional<PointerSpot>> query(unsigned long window);

  // Returns once the pointer moved since the last return (at once if it
  // did meanwhile) or wake() was called since.
  void wait_for_motion();
  // Ends the current or next wait.
  void wake();

 private:
  PointerWatch(XConnection x, int wake_read, int wake_write, int xi_opcode);
  // Takes every queued event; true when one was pointer motion.
  bool drain_events();

  XConnection x_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  const int xi_opcode_;  // XInput's, -1 when raw motion is not heard
};

}  // namespace orlisk
