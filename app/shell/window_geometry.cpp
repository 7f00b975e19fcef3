#include "app/shell/window_geometry.h"

#include <algorithm>

namespace orlisk::shell {
namespace {

std::optional<LogicalSize> shown_min_size(const WindowRec& rec) {
  if (!rec.min_size || !rec.room) return rec.min_size;
  return fit_within(*rec.min_size, *rec.room);
}

// The size hints given to the window manager: a window the user may not
// resize is pinned to its size (minimum = maximum); another one gets its
// minimum size, if any. GTK's own non-resizable mode is not used: it sizes
// the window by its content's request, and the window manager then clamps
// a shrink of a mapped window to the previous height.
void apply_hints(WindowRec& rec) {
  GdkGeometry geometry{};
  int hints = 0;
  if (!rec.resizable) {
    const LogicalSize size = shown_size(rec);
    geometry.min_width = geometry.max_width = size.width;
    geometry.min_height = geometry.max_height = size.height;
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (std::optional<LogicalSize> min = shown_min_size(rec)) {
    geometry.min_width = min->width;
    geometry.min_height = min->height;
    hints = GDK_HINT_MIN_SIZE;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(rec.window), nullptr, &geometry,
                                static_cast<GdkWindowHints>(hints));
}


// The monitor a new window will most likely open on: the primary one, else
// the one under the pointer. Once the window is mapped, its own monitor is
// read instead (fit_mapped_window).
GdkMonitor* monitor_for_new_window(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return gdk_display_get_monitor(display, 0);
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

LogicalSize size_of(const GdkRectangle& r) { return {r.width, r.height}; }

// Before the window is shown: the whole work area, as no frame is known yet.
void fit_new_window(WindowRec& rec) {
  GdkMonitor* monitor = monitor_for_new_window(rec.window);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  rec.room = size_of(area);
}

// Once mapped, the window manager has placed the window and drawn its frame:
// the room is the work area of the monitor it is on, less that frame, and a
// frame that lies partly outside the work area is moved in. GDK gives both
// rectangles in logical pixels.
void fit_mapped_window(WindowRec& rec) {
  GdkWindow* gdk = gtk_widget_get_window(rec.window);
  if (!gdk) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(gdk, &frame);
  int inner_width = 0, inner_height = 0;
  gtk_window_get_size(GTK_WINDOW(rec.window), &inner_width, &inner_height);
  const LogicalSize border{std::max(0, frame.width - inner_width),
                           std::max(0, frame.height - inner_height)};
  rec.room = LogicalSize{area.width - border.width, area.height - border.height};
  const LogicalSize inner = shown_size(rec);
  if (inner != LogicalSize{inner_width, inner_height}) resize_to_shown(rec);
  // Where the frame goes: its top left corner moved just enough that the
  // whole frame lies in the work area (the top left wins when it cannot).
  const int width = inner.width + border.width;
  const int height = inner.height + border.height;
  const int x = std::max(area.x, std::min(frame.x, area.x + area.width - width));
  const int y = std::max(area.y, std::min(frame.y, area.y + area.height - height));
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(rec.window), x, y);
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  fit_mapped_window(*static_cast<WindowRec*>(data));
  return FALSE;
}

}  // namespace

void apply_input_shape(GtkWidget* window, bool ignore) {
  if (ignore) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(window, nullptr);
  }
}

LogicalSize shown_size(const WindowRec& rec) {
  LogicalSize asked{rec.width, rec.height};
  return rec.room ? fit_within(asked, *rec.room) : asked;
}

void resize_to_shown(WindowRec& rec) {
  apply_hints(rec);
  const LogicalSize size = shown_size(rec);
  gtk_window_resize(GTK_WINDOW(rec.window), size.width, size.height);
}

void apply_size(WindowRec& rec, LogicalSize size) {
  rec.width = size.width;
  rec.height = size.height;
  resize_to_shown(rec);
}

void fit_to_work_area(WindowRec& rec) {
  fit_new_window(rec);
  g_signal_connect(rec.window, "map-event", G_CALLBACK(on_map_event), &rec);
}

}  // namespace orlisk::shell
