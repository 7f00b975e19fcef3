/*
 * Carries out operations on an open window for a handle that holds only the app and a label. Each
 * operation passes a lambda to with_window, which finds the window by its label and runs the
 * lambda on its WindowRec. GTK works in logical pixels while positions and measured sizes are
 * exchanged in device pixels, so the lambdas multiply or divide by an integer scale factor.
 */
#include "app/shell/window.h"

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is orlisk::Status.
#undef Status

#include "app/shell/app_internals.h"
#include "app/shell/window_geometry.h"

namespace orlisk::shell {
namespace {

int scale_of(const WindowRec& rec) { return gtk_widget_get_scale_factor(rec.window); }

// The window's own area, without the frame, in device pixels.
PhysicalSize client_size(WindowRec& r) {
  int s = scale_of(r);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(r.window), &w, &h);
  return PhysicalSize{w * s, h * s};
}

}  // namespace

Window::Window(std::shared_ptr<AppInternals> app, std::string label)
    : app_(std::move(app)), label_(std::move(label)) {}

Status Window::show() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_widget_show(r.window);
    return {};
  });
}

Status Window::unminimize() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_window_deiconify(GTK_WINDOW(r.window));
    return {};
  });
}

Status Window::set_focus() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    // A timestamp from the X server keeps window managers from treating the
    // request as focus stealing.
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
      gtk_window_present_with_time(GTK_WINDOW(r.window), gdk_x11_get_server_time(gdk));
    } else {
      gtk_window_present(GTK_WINDOW(r.window));
    }
    return {};
  });
}

Status Window::close() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    // Goes through GTK's delete-event, which GTK sends later from its main loop, so the window can
    // still exist when this returns.
    gtk_window_close(GTK_WINDOW(r.window));
    return {};
  });
}

Status Window::destroy() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    // The destroy signal runs inside this call and on_destroy passes the record to
    // window_destroyed, so r must not be used afterwards.
    gtk_widget_destroy(r.window);
    return {};
  });
}

Status Window::set_size(LogicalSize inner) {
  // Capturing by reference works because the caller waits for the lambda, even when it is carried
  // over from a worker thread.
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    // Also renews the size hints before resizing: a non-resizable window is pinned by equal
    // minimum and maximum, which would otherwise hold it at the old size.
    apply_size(r, inner);
    return {};
  });
}

Status Window::set_position(PhysicalPoint outer) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    int s = scale_of(r);
    // Integer division drops the remainder: x = 301 at scale 2 moves to logical 150, which is
    // device pixel 300.
    gtk_window_move(GTK_WINDOW(r.window), outer.x / s, outer.y / s);
    return {};
  });
}

Status Window::set_always_on_top(bool on) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    gtk_window_set_keep_above(GTK_WINDOW(r.window), on);
    return {};
  });
}

Status Window::set_ignore_cursor_events(bool ignore) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    apply_input_shape(r.window, ignore);
    return {};
  });
}

Status Window::set_visible_area(const std::vector<LogicalRect>& area) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    if (gdk_screen_is_composited(gtk_widget_get_screen(r.window))) {
      // A null region removes a shape set earlier, while compositing was off.
      gtk_widget_shape_combine_region(r.window, nullptr);
      return {};
    }
    // Unlike null, an empty region hides everything, so an empty area leaves no part of the window
    // visible. Overlapping rectangles merge.
    cairo_region_t* region = cairo_region_create();
    for (const LogicalRect& a : area) {
      const cairo_rectangle_int_t rect{a.x, a.y, a.width, a.height};
      cairo_region_union_rectangle(region, &rect);
    }
    gtk_widget_shape_combine_region(r.window, region);
    cairo_region_destroy(region);
    return {};
  });
}

Result<PhysicalSize> Window::inner_size() {
  return with_window<PhysicalSize>(app_, label_,
                                   [](WindowRec& r) -> Result<PhysicalSize> { return client_size(r); });
}

Result<PhysicalSize> Window::outer_size() {
  return with_window<PhysicalSize>(app_, label_, [](WindowRec& r) -> Result<PhysicalSize> {
    int s = scale_of(r);
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    // The frame is known only once the window is mapped; until then the size without a frame is
    // returned.
    if (gdk && gtk_widget_get_mapped(r.window)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalSize{frame.width * s, frame.height * s};
    }
    return client_size(r);
  });
}

Result<double> Window::scale_factor() {
  return with_window<double>(app_, label_,
                             [](WindowRec& r) -> Result<double> { return double(scale_of(r)); });
}

Result<unsigned long> Window::x11_id() {
  return with_window<unsigned long>(app_, label_, [](WindowRec& r) -> Result<unsigned long> {
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return 0UL;
    return static_cast<unsigned long>(gdk_x11_window_get_xid(gdk));
  });
}

Result<std::optional<MonitorGeometry>> Window::current_monitor() {
  return with_window<std::optional<MonitorGeometry>>(
      app_, label_, [](WindowRec& r) -> Result<std::optional<MonitorGeometry>> {
        // A window that was never shown may have no GdkWindow yet; realizing it creates one, so a
        // hidden window can be placed before show().
        gtk_widget_realize(r.window);
        GdkWindow* gdk = gtk_widget_get_window(r.window);
        if (!gdk) return std::optional<MonitorGeometry>();
        GdkMonitor* mon = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
        if (!mon) return std::optional<MonitorGeometry>();
        GdkRectangle g;
        gdk_monitor_get_geometry(mon, &g);
        // The monitor's own factor is used, not the window's: 1920 x 1080 logical at factor 2 is
        // reported as 3840 x 2160.
        int s = gdk_monitor_get_scale_factor(mon);
        return std::optional<MonitorGeometry>(
            MonitorGeometry{{g.x * s, g.y * s}, {g.width * s, g.height * s}, double(s)});
      });
}

}  // namespace orlisk::shell
