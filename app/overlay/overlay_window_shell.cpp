#include "app/overlay/overlay_window_shell.h"

#include <atomic>

#include "app/platform/ui_thread.h"
#include "app/platform/x11/pointer_watch.h"

namespace orlisk {

namespace {

// The tracker's wait: the raw motion of the pointer.
class PointerHoverWait : public HoverWait {
 public:
  explicit PointerHoverWait(std::shared_ptr<PointerWatch> watch) : watch_(std::move(watch)) {}
  void wait_for_motion() override { watch_->wait_for_motion(); }
  void wake() override { watch_->wake(); }

 private:
  std::shared_ptr<PointerWatch> watch_;
};

class ShellOverlayHost : public OverlayWindowHost {
 public:
  explicit ShellOverlayHost(shell::App app) : app_(std::move(app)) {
    if (Result<std::unique_ptr<PointerWatch>> w = PointerWatch::open()) watch_ = std::move(*w);
  }

  bool window_exists() override { return app_.get_window(kOverlayLabel).has_value(); }

  Status create_window() override {
    xid_.store(0);
    Result<shell::Window> w = app_.create_window({
        .label = std::string(kOverlayLabel),
        .url = "overlay.html",
        .title = "Orlisk Overlay",
        .inner_size = {220, 78},
        .resizable = false,
        .decorations = false,
        .transparent = true,
        .always_on_top = true,
        .focus = false,
        .visible = false,
        .skip_taskbar = true,
    });
    if (!w) return fail(std::move(w).error());
    (void)w->set_ignore_cursor_events(true);
    (void)w->set_always_on_top(true);
    return {};
  }

  Status set_logical_size(LogicalSize size) override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    Status set = w->set_size(size);
    if (set) requested_.store(size);
    return set;
  }

  Result<std::optional<MonitorGeometry>> current_monitor() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    Result<std::optional<MonitorGeometry>> m = w->current_monitor();
    if (!m) return fail(std::move(m).error());
    if (*m) scale_.store((*m)->scale);
    return m;
  }

  // X11 applies a new size asynchronously, so right after set_logical_size
  // the window still reports its old size; the window is undecorated, so the
  // outer size is the requested inner size at the window's scale.
  Result<PhysicalSize> outer_size() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    const LogicalSize requested = requested_.load();
    if (requested == LogicalSize{}) return w->outer_size();
    Result<double> scale = w->scale_factor();
    if (!scale) return fail(std::move(scale).error());
    return to_physical(requested, *scale);
  }

  Status set_position(PhysicalPoint pos) override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    return w->set_position(pos);
  }

  Status show_on_top() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    Status shown = w->show();
    Status on_top = w->set_always_on_top(true);
    if (!shown) return shown;
    if (Result<unsigned long> id = w->x11_id()) xid_.store(*id);
    return on_top;
  }

  // The hover tracker's look leaves the UI thread alone: one request on the
  // watch's connection gives the cursor and, relative to it, where the
  // window is. The size is the one last set (the window manager may move
  // the window but not resize it). Until the window was first shown, or
  // once it is gone, the window reads as hidden.
  OverlayHoverSnapshot hover_snapshot() override {
    OverlayHoverSnapshot snap;
    unsigned long xid = xid_.load();
    const LogicalSize requested = requested_.load();
    if (!watch_ || xid == 0 || requested == LogicalSize{}) return snap;
    Result<std::optional<PointerSpot>> spot = watch_->query(xid);
    if (!spot) {  // the window is gone
      xid_.compare_exchange_strong(xid, 0UL);
      snap.visible = false;
      return snap;
    }
    const double scale = scale_.load();
    snap.visible = true;
    snap.scale = scale;
    snap.size = to_physical(requested, scale);
    if (!*spot) return snap;  // the cursor is on another screen
    snap.position = PhysicalPoint{(*spot)->window_x, (*spot)->window_y};
    snap.cursor = PhysicalPoint{(*spot)->root_x, (*spot)->root_y};
    return snap;
  }

  void set_visible_area(std::vector<LogicalRect> area) override {
    (void)post_to_ui([app = app_, area = std::move(area)]() mutable {
      if (std::optional<shell::Window> w = app.get_window(kOverlayLabel)) (void)w->set_visible_area(area);
    });
  }

  std::shared_ptr<HoverWait> hover_wait() override {
    if (!watch_ || !watch_->hears_motion()) return nullptr;
    return std::make_shared<PointerHoverWait>(watch_);
  }

  Status emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    if (!app_.emit(event, payload)) return fail("event loop not running");
    return {};
  }

 private:
  Result<shell::Window> window() {
    std::optional<shell::Window> w = app_.get_window(kOverlayLabel);
    if (!w) return fail("window overlay not found");
    return std::move(*w);
  }

  shell::App app_;
  std::atomic<LogicalSize> requested_{};  // the last size set; none (0x0) before
  std::atomic<unsigned long> xid_{0};  // the shown window's X id, 0 before
  std::atomic<double> scale_{1.0};     // the scale of the window's monitor
  // Queried and waited on by the hover tracker alone; none without a
  // display.
  std::shared_ptr<PointerWatch> watch_;
};

}  // namespace

std::unique_ptr<OverlayWindowHost> make_shell_overlay_host(shell::App app) {
  return std::make_unique<ShellOverlayHost>(std::move(app));
}

}  // namespace orlisk
