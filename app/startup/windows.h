// The settings, history and onboarding windows: built on demand from the
// label (title and sizes come from the label alone, the route only goes into
// the address), brought to the front when asked for again (with a
// "navigate" event to that window alone), and the second-instance callback
// that shows the settings window. The overlay window is not made here.
//
// A window keeps its label's sizes where they fit the work area of the
// monitor it opens on; where they do not, it is cut to that work area
// (frame included) and its page scrolls, so that every button stays within
// the mouse's reach.
//
//   show_window(app, "history", "/history");
//
// Thread rule: every function runs on the UI thread (tray handlers, the
// single-instance callback, set-up).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/shell/app.h"
#include "core/error.h"

namespace orlisk {

// What a label's window is made with.
struct WindowSpec {
  std::string title;
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  bool resizable = true;
};

// The look of a label: settings, history, onboarding, or the default row.
WindowSpec window_spec(std::string_view label);

// Creates the window for label showing "index.html#" + route; does not show
// or focus it. Returns the framework's error unchanged.
Result<shell::Window> build_window(shell::App& app, std::string_view label, std::string_view route);

// Shows, restores and focuses the window with label, creating it when it is
// missing; an already open window also gets "navigate" with the route.
// A window that cannot be created is logged ("failed to create window").
void show_window(shell::App& app, std::string_view label, std::string_view route);

// A second start of the program: its arguments and directory are ignored;
// the settings window is shown.
void on_second_instance(shell::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace orlisk
