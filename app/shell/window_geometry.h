// A window's size and shape on screen: the size asked for and the size
// hints given to the window manager, the fit to the monitor's work area
// (WindowOptions::fit_work_area) and the input shape of a window that lets
// every pointer event through.
//
//   apply_size(rec, {640, 480});   // cut to the work area when fitting
//   fit_to_work_area(rec);          // once, before the window is shown
//
// Not for use outside app/shell. Thread rule: UI thread.
#pragma once

#include <gtk/gtk.h>

#include "app/shell/app_internals.h"
#include "core/geometry.h"

namespace orlisk::shell {

// The inner size the window is given: the size asked for, cut to the
// window's room when it has one.
LogicalSize shown_size(const WindowRec& rec);
// Gives the window manager the size hints and resizes the window to
// shown_size.
void resize_to_shown(WindowRec& rec);
// Records the size asked for and resizes the window to it.
void apply_size(WindowRec& rec, LogicalSize size);
// Keeps the window inside the work area of its monitor: its room is set
// now from the monitor it will most likely open on, and again, with the
// frame and the position, once the window manager has mapped it.
void fit_to_work_area(WindowRec& rec);
// An empty input shape (ignore) lets every pointer event go to what is
// below the window; otherwise the whole window takes them.
void apply_input_shape(GtkWidget* window, bool ignore);

}  // namespace orlisk::shell
