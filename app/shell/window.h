// Webview windows: what a window is created with, and the handle through
// which any thread operates on an open window by its label.
//
//   auto w = app.create_window({.label = "overlay", .url = "overlay.html",
//                               .inner_size = {220, 78}, .resizable = false,
//                               .decorations = false, .transparent = true,
//                               .always_on_top = true, .focus = false, .visible = false});
//   if (auto m = w->current_monitor(); m && *m) w->set_position({(*m)->position.x, ...});
//   w->show();
//
// Sizes given as LogicalSize are in logical pixels; Physical* values are
// device pixels (logical x scale factor). A Window is a label and the app:
// when the window has closed, every call fails with "window <label> not
// found". Thread rule: any thread; calls from a worker are carried to the UI
// thread and waited for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/json_text.h"
#include "core/error.h"
#include "core/geometry.h"

namespace orlisk::shell {

struct AppInternals;  // the application's internals (app_internals.h)

struct WindowOptions {
  std::string label;                       // unique among open windows
  std::string url = "index.html";          // below the app's origin, "index.html#/route"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;                // see-through where the page is
  bool always_on_top = false;
  bool focus = true;                       // false: not focused when first shown
  bool visible = true;                     // false: created hidden, show() later
  bool skip_taskbar = false;
  bool ignore_cursor_events = false;       // every pointer event goes to what is below
  // Kept inside the work area of the monitor it opens on: a size (and a
  // minimum size) larger than the work area less the window manager's frame
  // is cut to it, and a window placed partly outside is moved in. The page
  // scrolls what no longer fits.
  bool fit_work_area = false;
};

// A rendered copy of the page: ARGB32 pixels, row by row.
struct Snapshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class Window {
 public:
  Window(std::shared_ptr<AppInternals> app, std::string label);
  const std::string& label() const { return label_; }

  // Each returns "window <label> not found" once the window has closed, or
  // "event loop not running" after the loop ended.
  Status show();
  Status unminimize();
  Status set_focus();            // raises and focuses
  Status close();                // as the user closing it; the window is destroyed
  Status destroy();
  Status set_size(LogicalSize inner);
  Status set_position(PhysicalPoint outer);
  Status set_always_on_top(bool on);
  Status set_ignore_cursor_events(bool ignore);
  // On a screen without compositing, where see-through parts of a window
  // show black, shows only this area of the window (logical pixels from its
  // top left corner); with compositing, all of it. Pointer input is not
  // affected.
  Status set_visible_area(const std::vector<LogicalRect>& area);
  Result<PhysicalSize> inner_size();
  Result<PhysicalSize> outer_size();
  Result<double> scale_factor();
  // The window's X id, for a thread that asks the X server about it on its
  // own connection; 0 until the window was first shown.
  Result<unsigned long> x11_id();
  // The monitor the window is on; nothing when it is on none.
  Result<std::optional<MonitorGeometry>> current_monitor();
  // Sends an event to this window only. False when the loop is not running.
  bool emit(std::string_view event, const JsonText& payload);
  bool emit(std::string_view event, const nlohmann::ordered_json& payload);

  // Test hooks (linked into test programs only): where the window's frame
  // is and whether it is shown; run an async JS function body in the page
  // and return the JSON of its result; take a snapshot of the rendered page.
  // The last two wait for the page, so they must not be called on the UI
  // thread.
  Result<PhysicalPoint> test_outer_position();
  Result<bool> test_is_visible();
  Result<std::string> test_eval(std::string body);
  Result<Snapshot> test_snapshot();

 private:
  std::shared_ptr<AppInternals> app_;
  std::string label_;
};

}  // namespace orlisk::shell
