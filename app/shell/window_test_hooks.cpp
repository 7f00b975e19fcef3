// The test programs' hooks of the webview layer; built into
// orlisk_app_test_hooks, which the shipped program does not link.
#include <cstring>
#include <memory>

#include "app/platform/glib_ptr.h"
#include "app/platform/one_shot.h"
#include "app/shell/app_internals.h"

namespace orlisk::shell {
namespace {

// A value that a GTK callback fills in and a worker waits for.
template <class T>
using Pending = OneShot<Result<T>>;

// How long a test hook waits for the page.
constexpr std::chrono::seconds kPageWait{60};

// Blocks the calling thread until the callback fills the slot or 60 seconds pass. An empty
// optional means that no answer came; a filled one may still carry the page's own error, which is
// passed on unchanged.
template <class T>
Result<T> wait_for_page(Pending<T>& pending) {
  std::optional<Result<T>> value = pending.wait_for(kPageWait);
  if (!value) return fail("timed out waiting for the page");
  return std::move(*value);
}

}  // namespace

void App::test_set_save_chooser(SaveChooser chooser) {
  internals_->test_save_chooser = std::move(chooser);
}

// Reads the window map through on_ui and returns the labels as copies. A failed call also gives an
// empty list, so a caller cannot tell it from having no windows.
std::vector<std::string> App::test_window_labels() {
  std::shared_ptr<AppInternals> core = internals_;
  Result<std::vector<std::string>> labels =
      on_ui<std::vector<std::string>>(core, [&]() -> Result<std::vector<std::string>> {
        std::vector<std::string> out;
        for (const auto& [label, rec] : core->windows) out.push_back(label);
        return out;
      });
  return labels ? std::move(*labels) : std::vector<std::string>{};
}

Result<PhysicalPoint> Window::test_outer_position() {
  return with_window<PhysicalPoint>(app_, label_, [](WindowRec& r) -> Result<PhysicalPoint> {
    // GDK and GTK report positions in logical units, so both paths below multiply by the scale: a
    // frame at x = 100 on a scale of 2 gives 200.
    const int s = gtk_widget_get_scale_factor(r.window);
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    if (gdk && gtk_widget_get_realized(r.window)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalPoint{frame.x * s, frame.y * s};
    }
    // Before the widget is realized there is no GDK window to ask for its frame, so GTK's own idea
    // of the position is used.
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(r.window), &x, &y);
    return PhysicalPoint{x * s, y * s};
  });
}

Result<bool> Window::test_is_visible() {
  return with_window<bool>(app_, label_, [](WindowRec& r) -> Result<bool> {
    // This is the widget's visible flag: it is true after a show even when other windows cover
    // this one.
    return static_cast<bool>(gtk_widget_get_visible(r.window));
  });
}

Result<std::string> Window::test_eval(std::string body) {
  // The script's callback is delivered by the UI thread's loop; waiting on that same thread would
  // hold up the answer until the time limit.
  if (on_ui_thread()) return fail("test_eval cannot wait on the UI thread");
  auto pending = std::make_shared<Pending<std::string>>();
  Status started = with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    // The C callback can carry just one raw pointer, so a share of the slot goes on the heap. It
    // keeps the slot alive if the answer comes after the waiter has timed out and left.
    auto* keep = new std::shared_ptr<Pending<std::string>>(pending);
    webkit_web_view_call_async_javascript_function(
        r.view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          // Takes back the share made for this call, so it is freed on both the failure and the
          // success path.
          std::unique_ptr<std::shared_ptr<Pending<std::string>>> p(
              static_cast<std::shared_ptr<Pending<std::string>>*>(data));
          GErrorSlot error;
          GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), res, error.out()));
          if (!value) {
            (*p)->set(fail("script failed: " + error.message_or("?")));
          } else {
            // JSON has no form for undefined, and the conversion then yields null; a script that
            // returns nothing therefore reads as "null".
            GCharPtr json(jsc_value_to_json(value.get(), 0));
            (*p)->set(std::string(json ? json.get() : "null"));
          }
        },
        keep);
    return {};
  });
  // When the call was not started no callback will fill the slot, so waiting would only use up the
  // whole time limit.
  if (!started) return std::unexpected(started.error());
  return wait_for_page(*pending);
}

Result<Snapshot> Window::test_snapshot() {
  if (on_ui_thread()) return fail("test_snapshot cannot wait on the UI thread");
  auto pending = std::make_shared<Pending<Snapshot>>();
  Status started = with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    auto* keep = new std::shared_ptr<Pending<Snapshot>>(pending);
    webkit_web_view_get_snapshot(
        r.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Pending<Snapshot>>> p(
              static_cast<std::shared_ptr<Pending<Snapshot>>*>(data));
          GErrorSlot error;
          cairo_surface_t* surface =
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, error.out());
          if (!surface) {
            (*p)->set(fail("snapshot failed: " + error.message_or("?")));
          } else {
            // Drawing still pending must reach the image's memory before it is read directly.
            cairo_surface_flush(surface);
            Snapshot shot;
            shot.width = cairo_image_surface_get_width(surface);
            shot.height = cairo_image_surface_get_height(surface);
            int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
            // Source rows start stride bytes apart and may be padded, while the copy is packed:
            // with a width of 100, row 2 starts at pixel 200. Without image data nothing is
            // copied.
            for (int y = 0; data && y < shot.height; ++y) {
              std::memcpy(&shot.pixels[static_cast<size_t>(y) * shot.width], data + y * stride,
                          static_cast<size_t>(shot.width) * 4);
            }
            // The finish call hands over ownership of the surface, so it is released here once its
            // pixels are copied.
            cairo_surface_destroy(surface);
            (*p)->set(std::move(shot));
          }
        },
        keep);
    return {};
  });
  if (!started) return std::unexpected(started.error());
  return wait_for_page(*pending);
}

}  // namespace orlisk::shell
