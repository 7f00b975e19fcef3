#include "app/overlay/overlay_window_shell.h"

#include <gtk/gtk.h>

#include <atomic>

#include "app/platform/ui_thread.h"

namespace orlisk {

namespace {

class ShellOverlayHost : public OverlayWindowHost {
 public:
  explicit ShellOverlayHost(shell::App app) : app_(std::move(app)) {}

  bool window_exists() override { return app_.get_window(kOverlayLabel).has_value(); }

  Status create_window() override {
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
    Status set = w->set_size({static_cast<double>(size.width), static_cast<double>(size.height)});
    if (set) requested_.store(size.width * 65536 + size.height);
    return set;
  }

  Result<std::optional<MonitorGeometry>> current_monitor() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    Result<std::optional<shell::Monitor>> m = w->current_monitor();
    if (!m) return fail(std::move(m).error());
    if (!*m) return std::optional<MonitorGeometry>();
    const shell::Monitor& mon = **m;
    return std::optional<MonitorGeometry>(MonitorGeometry{
        {mon.position.x, mon.position.y}, {mon.size.width, mon.size.height}, mon.scale_factor});
  }

  // X11 applies a new size asynchronously, so right after set_logical_size
  // the window still reports its old size; the window is undecorated, so the
  // outer size is the requested inner size at the window's scale.
  Result<PhysicalSize> outer_size() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    int requested = requested_.load();
    if (requested == 0) {
      Result<shell::PhysicalSize> s = w->outer_size();
      if (!s) return fail(std::move(s).error());
      return PhysicalSize{s->width, s->height};
    }
    Result<double> scale = w->scale_factor();
    if (!scale) return fail(std::move(scale).error());
    return PhysicalSize{static_cast<int>(requested / 65536 * *scale),
                        static_cast<int>(requested % 65536 * *scale)};
  }

  Status set_position(PhysicalPoint pos) override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    return w->set_position({pos.x, pos.y});
  }

  Status show_on_top() override {
    Result<shell::Window> w = window();
    if (!w) return fail(std::move(w).error());
    Status shown = w->show();
    Status on_top = w->set_always_on_top(true);
    if (!shown) return shown;
    return on_top;
  }

  // One trip to the UI thread for the whole snapshot (the window calls run
  // directly there), so the 120 ms poll costs little while nothing happens.
  OverlayHoverSnapshot hover_snapshot() override {
    return run_on_ui<OverlayHoverSnapshot>([this] { return snapshot_here(); })
        .value_or(OverlayHoverSnapshot{});
  }

  std::optional<PhysicalPoint> cursor_position() override {
    return run_on_ui<std::optional<PhysicalPoint>>([]() -> std::optional<PhysicalPoint> {
             GdkDisplay* display = gdk_display_get_default();
             if (display == nullptr) return std::nullopt;
             GdkSeat* seat = gdk_display_get_default_seat(display);
             GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
             if (pointer == nullptr) return std::nullopt;
             GdkScreen* screen = nullptr;
             int x = 0;
             int y = 0;
             gdk_device_get_position(pointer, &screen, &x, &y);
             // GDK reports application pixels; the window geometry is physical.
             GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
             int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
             return PhysicalPoint{x * scale, y * scale};
           })
        .value_or(std::nullopt);
  }

  Status emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    if (!app_.emit(event, payload)) return fail("event loop not running");
    return {};
  }

 private:
  OverlayHoverSnapshot snapshot_here() {
    OverlayHoverSnapshot snap;
    Result<shell::Window> w = window();
    if (!w) return snap;
    if (Result<bool> v = w->is_visible()) snap.visible = *v;
    if (!snap.visible.value_or(false)) return snap;
    if (Result<double> s = w->scale_factor()) snap.scale = *s;
    if (Result<shell::PhysicalPosition> p = w->outer_position()) snap.position = PhysicalPoint{p->x, p->y};
    if (Result<shell::PhysicalSize> s = w->outer_size()) snap.size = PhysicalSize{s->width, s->height};
    return snap;
  }

  Result<shell::Window> window() {
    std::optional<shell::Window> w = app_.get_window(kOverlayLabel);
    if (!w) return fail("window overlay not found");
    return std::move(*w);
  }

  shell::App app_;
  std::atomic<int> requested_{0};  // last logical size set, width * 65536 + height
};

}  // namespace

std::unique_ptr<OverlayWindowHost> make_shell_overlay_host(shell::App app) {
  return std::make_unique<ShellOverlayHost>(std::move(app));
}

}  // namespace orlisk
