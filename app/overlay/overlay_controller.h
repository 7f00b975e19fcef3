// The overlay controller: the native side of the small always-on-top window
// (label "overlay") that shows what dictation is doing. It creates the window
// on demand, sizes and places it for each state, sends its page the state, the
// input level and the hotkey label, and follows the cursor to tell the page
// when the pointer is over the pill (the window itself lets every mouse
// event through): after each motion of the mouse, at most every 120 ms, or,
// when the host cannot hear motion, every 120 ms.
//
//   auto overlay = OverlayController::create(make_gtk_overlay_host(app));
//   overlay->set_overlay_state(OverlayState::Recording, 0.0f);
//   overlay->emit_overlay_level(0.4f);
//   overlay->flash_error();  // "error" now, "active" 2 s later
//   overlay->flash_error("В буфере");  // the same, with these words on the pill
//
// Events (to every open page; the overlay page listens): "overlay-update"
// {"state","level"} on every state change ({"state","level","label"} for an
// error that names what happened), "overlay-level" (number),
// "overlay-hotkey" (label string), "overlay-hover" (boolean, on change).
//
// The 2 s reset after an error applies only when no newer state was set in
// between (a generation counter), so it never hides a recording that started
// meanwhile. It waits as a timer of the UI thread's loop (UiTimer), not as a
// thread: one reset waits at a time (a later error's replaces it) and it goes
// with the controller.
//
// Thread rule: every operation may be called from any thread; the host
// carries window operations to the UI thread. No lock of its own: concurrent
// calls apply in the order the host receives them. The hover tracker is one
// detached thread that holds the controller only for each step (a weak
// reference in between, while it waits) and ends once the controller is
// gone, so the controller may die on any thread, the UI thread included,
// without waiting for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <chrono>
#include <vector>

#include "app/overlay/overlay_layout.h"
#include "app/platform/ui_timer.h"
#include "core/error.h"

namespace orlisk {

// What the hover tracker reads of the window and the cursor in one go.
struct OverlayHoverSnapshot {
  std::optional<bool> visible;  // none when the query failed
  std::optional<double> scale;  // none when the query failed
  std::optional<PhysicalPoint> position;
  std::optional<PhysicalSize> size;
  std::optional<PhysicalPoint> cursor;  // physical screen pixels; none when unknown
};

// What the hover tracker sleeps on between two looks at the cursor, so that
// it need not poll while the mouse rests.
class HoverWait {
 public:
  virtual ~HoverWait() = default;
  // Returns once the cursor may have moved since the last return, or wake()
  // was called since.
  virtual void wait_for_motion() = 0;
  // Ends the current or the next wait. Any thread.
  virtual void wake() = 0;
};

// The window operations the controller needs, all on the window labelled
// "overlay". Implementations run them on the UI thread and wait for answers;
// each may be called from any thread.
class OverlayWindowHost {
 public:
  virtual ~OverlayWindowHost() = default;
  // Whether the window exists.
  virtual bool window_exists() = 0;
  // Builds the window hidden, transparent, undecorated, always on top, not
  // focused, then sets it to ignore the cursor and always on top again.
  // Returns the framework's error when it cannot be built.
  virtual Status create_window() = 0;
  // Each fails when the window is missing or the operation fails.
  virtual Status set_logical_size(LogicalSize size) = 0;
  // None when the window has no current monitor.
  virtual Result<std::optional<MonitorGeometry>> current_monitor() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Status set_position(PhysicalPoint pos) = 0;
  // Shows the window and sets it always on top.
  virtual Status show_on_top() = 0;
  // Called by the hover tracker after each cursor motion (every 120 ms at
  // most) or, without a hover_wait, every 120 ms; it should cost next to
  // nothing.
  virtual OverlayHoverSnapshot hover_snapshot() = 0;
  // What the tracker waits on between two snapshots; none: it polls.
  virtual std::shared_ptr<HoverWait> hover_wait() { return nullptr; }
  // Hands the window the area the page draws on (see overlay_visible_area)
  // without waiting; calls take effect in the order they were made.
  virtual void set_visible_area(std::vector<LogicalRect> area) { (void)area; }
  // Sends an event with a JSON payload to every open page.
  virtual Status emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

class OverlayController : public std::enable_shared_from_this<OverlayController> {
 public:
  // Takes ownership of the host. Never fails.
  static std::shared_ptr<OverlayController> create(std::unique_ptr<OverlayWindowHost> host);
  ~OverlayController();
  OverlayController(const OverlayController&) = delete;
  OverlayController& operator=(const OverlayController&) = delete;

  // Creates the window when missing, sizes, places and shows it, and sends
  // overlay-update. Failures are logged or skipped, never returned.
  void set_overlay_state(OverlayState state, float level);
  // Sends overlay-level when the window exists; never creates it.
  void emit_overlay_level(float level);
  // Creates the window when missing and sends overlay-hotkey.
  void refresh_overlay(std::string_view hotkey_label);
  // Creates the window when missing and starts the hover tracker; returns the
  // framework's error when the window cannot be built.
  Status ensure_overlay_window();
  // Shows "error" and, 2 s later on the UI thread, "active" again unless
  // another state was set in between. A non-empty `label` is what the pill
  // says instead of its word for an error.
  void flash_error(std::string_view label = {});

  // Implementation details follow.
  // Sets the state and returns its generation (one more per call).
  std::uint64_t set_state_counted(OverlayState state, float level, std::string_view label = {});
  // Sets "active" only when the last state set is still `generation`.
  void reset_after_error(std::uint64_t generation);
  void test_set_error_delay(std::chrono::milliseconds d) { error_delay_ = d; }
  bool test_reset_pending() const { return error_reset_.pending(); }
  void test_set_hover_interval(std::chrono::milliseconds d) { hover_interval_ = d; }

 private:
  explicit OverlayController(std::unique_ptr<OverlayWindowHost> host);
  void apply_state(OverlayState state, float level, std::string_view label = {});
  void start_hover_tracker();
  static void hover_loop(std::weak_ptr<OverlayController> weak, std::shared_ptr<HoverWait> wait);
  void hover_step();
  void refresh_visible_area();

  // Constant after construction.
  const std::unique_ptr<OverlayWindowHost> host_;
  const std::shared_ptr<HoverWait> hover_wait_;

  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::chrono::milliseconds> error_delay_{std::chrono::milliseconds(2000)};
  std::atomic<std::chrono::milliseconds> hover_interval_{std::chrono::milliseconds(120)};

  std::atomic<bool> hover_started_{false};
  // Written by the hover thread alone.
  std::atomic<bool> hovered_{false};
  // The state last applied, for the visible area.
  std::atomic<OverlayState> state_{OverlayState::Active};
  // Makes each visible area from the latest state and hover and hands it
  // over before the next is made (the host does not wait).
  std::mutex area_mu_;
  // The reset after an error, while one waits.
  UiTimer error_reset_;
};

}  // namespace orlisk
