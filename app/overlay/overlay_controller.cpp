#include "app/overlay/overlay_controller.h"

#include <thread>

#include "app/log/log.h"
#include "app/platform/threads.h"

namespace orlisk {

namespace {
constexpr std::string_view kTarget = "orlisk_lib::overlay";
}

std::shared_ptr<OverlayController> OverlayController::create(
    std::unique_ptr<OverlayWindowHost> host) {
  return std::shared_ptr<OverlayController>(new OverlayController(std::move(host)));
}

OverlayController::OverlayController(std::unique_ptr<OverlayWindowHost> host)
    : host_(std::move(host)), hover_wait_(host_->hover_wait()) {}

OverlayController::~OverlayController() {
  // The tracker, if waiting, looks again and finds the controller gone.
  if (hover_wait_) hover_wait_->wake();
}

Status OverlayController::ensure_overlay_window() {
  if (host_->window_exists()) return {};
  Status built = host_->create_window();
  if (!built) return built;
  start_hover_tracker();
  return {};
}

void OverlayController::set_overlay_state(OverlayState state, float level) {
  set_state_counted(state, level);
}

std::uint64_t OverlayController::set_state_counted(OverlayState state, float level,
                                                   std::string_view label) {
  std::uint64_t gen = generation_.fetch_add(1) + 1;
  apply_state(state, level, label);
  return gen;
}

void OverlayController::apply_state(OverlayState state, float level, std::string_view label) {
  if (Status s = ensure_overlay_window(); !s) {
    log::warn(kTarget, "failed to create overlay window", {log::display("error", s.error().outermost())});
    return;
  }
  if (!host_->window_exists()) return;
  state_.store(state);
  (void)host_->set_logical_size(overlay_logical_size(state));
  refresh_visible_area();
  Result<std::optional<MonitorGeometry>> monitor = host_->current_monitor();
  if (monitor && !*monitor) {
    log::warn(kTarget, "overlay window has no current monitor; not positioned");
  } else if (monitor) {
    if (Result<PhysicalSize> outer = host_->outer_size(); outer) {
      (void)host_->set_position(overlay_position(**monitor, *outer));
    }
  }
  (void)host_->show_on_top();
  (void)host_->emit("overlay-update", overlay_update_payload(state, level, label));
  // The pill moved or changed size under a cursor that may rest.
  if (hover_wait_) hover_wait_->wake();
}

void OverlayController::emit_overlay_level(float level) {
  if (!host_->window_exists()) return;
  (void)host_->emit("overlay-level", level_payload(level));
}

void OverlayController::refresh_overlay(std::string_view hotkey_label) {
  if (Status s = ensure_overlay_window(); !s) {
    log::warn(kTarget, "failed to create overlay window", {log::display("error", s.error().outermost())});
    return;
  }
  if (!host_->window_exists()) return;
  (void)host_->emit("overlay-hotkey", nlohmann::ordered_json(std::string(hotkey_label)));
}

void OverlayController::flash_error(std::string_view label) {
  std::uint64_t gen = set_state_counted(OverlayState::Error, 0.0f, label);
  // The waiting reset holds no share: a controller that goes takes its
  // timer, and with it the reset, along.
  error_reset_.start(error_delay_.load(), [weak = weak_from_this(), gen] {
    if (std::shared_ptr<OverlayController> self = weak.lock()) self->reset_after_error(gen);
  });
}

void OverlayController::reset_after_error(std::uint64_t generation) {
  std::uint64_t expected = generation;
  // Claim the next generation only when nothing newer was set since the
  // error; a recording that started meanwhile keeps its state.
  if (!generation_.compare_exchange_strong(expected, generation + 1)) return;
  apply_state(OverlayState::Active, 0.0f);
}

void OverlayController::start_hover_tracker() {
  if (hover_started_.exchange(true)) return;
  // Without the tracker the page is never told about hovering; the overlay
  // itself still works.
  std::weak_ptr<OverlayController> weak = weak_from_this();
  (void)spawn_detached("overlay-hover", [weak, wait = hover_wait_] { hover_loop(weak, wait); });
}

void OverlayController::hover_loop(std::weak_ptr<OverlayController> weak,
                                   std::shared_ptr<HoverWait> wait) {
  for (;;) {
    std::chrono::milliseconds interval;
    {
      std::shared_ptr<OverlayController> self = weak.lock();
      if (!self) return;
      interval = self->hover_interval_.load();
      self->hover_step();
    }
    if (wait) wait->wait_for_motion();
    // Also what a moving mouse is looked at: no more often than this.
    std::this_thread::sleep_for(interval);
  }
}

void OverlayController::hover_step() {
  // A missing window reads as hidden.
  OverlayHoverSnapshot snap = host_->hover_snapshot();
  if (!snap.visible.value_or(false)) {
    if (hovered_.load()) {
      (void)host_->emit("overlay-hover", false);
      hovered_.store(false);
      refresh_visible_area();
    }
    return;
  }
  if (!snap.position || !snap.size) return;
  double scale = snap.scale.value_or(1.0);
  bool inside = snap.cursor && overlay_hover_contains(*snap.position, *snap.size, scale, *snap.cursor);
  if (inside != hovered_.load()) {
    hovered_.store(inside);
    refresh_visible_area();
    (void)host_->emit("overlay-hover", inside);
  }
}

void OverlayController::refresh_visible_area() {
  std::lock_guard lock(area_mu_);
  host_->set_visible_area(overlay_visible_area(state_.load(), hovered_.load()));
}

}  // namespace orlisk
