/*
 * Copies a rectangle of the X root window into RGB pixels, writes such pixels as PNG, and finds
 * where a titled window lies. The capture and the window search each open their own connection to
 * the display that DISPLAY names, and return nothing when that fails.
 */
#include "support/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <sstream>

#include "app/platform/glib_ptr.h"
#include "support/command.h"

namespace orlisk::test {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
  void operator()(XImage* i) const { XDestroyImage(i); }
};

}  // namespace

bool ScreenImage::save_png(const std::filesystem::path& file) const {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (const Rgb& p : pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  // The pixbuf borrows the bytes instead of copying them, so rgb must live until the save is done.
  // Rows are packed without padding, hence a stride of three bytes per pixel.
  GObjectPtr<GdkPixbuf> pb(gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                                    height, width * 3, nullptr, nullptr));
  if (!pb) return false;
  GErrorSlot error;
  return gdk_pixbuf_save(pb.get(), file.c_str(), "png", error.out(), nullptr);
}

std::optional<ScreenImage> capture_screen(int x, int y, int width, int height) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display || width <= 0 || height <= 0) return std::nullopt;
  Window root = DefaultRootWindow(display.get());
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(display.get(), root, x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap));
  if (!image) return std::nullopt;
  ScreenImage out{width, height, {}};
  // Pixels are stored row by row from the top, so column col of a row sits at index row * width +
  // col.
  out.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      unsigned long p = XGetPixel(image.get(), col, row);
      // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699
      // gives 0x33, 0x66 and 0x99.
      out.pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                            static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                            static_cast<std::uint8_t>(p & image->blue_mask)});
    }
  }
  return out;
}

std::optional<WindowGeometry> window_geometry(const std::string& title) {
  // xdotool takes the name as a regular expression. The anchors demand the whole title, and
  // special characters in the title keep their pattern meaning.
  auto ids = run_command("xdotool search --name " + shell_quote("^" + title + "$") + " 2>/dev/null");
  if (!ids || ids->empty()) return std::nullopt;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  // Of the windows with that title, the largest one shown. Its place on the
  // screen comes from X itself: xdotool's counts the frame of the window
  // manager twice.
  std::optional<WindowGeometry> best;
  std::istringstream in(*ids);
  for (unsigned long id; in >> id;) {
    XWindowAttributes a;
    // Skips windows that are gone, unmapped or have an unmapped ancestor.
    if (!XGetWindowAttributes(display.get(), id, &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child;
    // Turns the window's own origin into root coordinates, whatever frame it is nested in.
    if (!XTranslateCoordinates(display.get(), id, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                               &child)) {
      continue;
    }
    // Compares areas: 800 by 600 (480000) beats 200 by 100 (20000). On a tie the window listed
    // first stays.
    if (!best || a.width * a.height > best->width * best->height) {
      best = WindowGeometry{id, x, y, a.width, a.height};
    }
  }
  return best;
}

}  // namespace orlisk::test
