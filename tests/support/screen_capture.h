// Pixels of the test desktop: a rectangle of the X screen read back as RGB,
// for tests that look at what a window shows, and saved as PNG to look at
// afterwards.
//
//   auto g = window_geometry("Орлиск — Добро пожаловать");
//   auto img = capture_screen(g->x, g->y, g->width, g->height);
//   img->save_png("/tmp/step.png");
//
// Thread rule: plain functions; any thread (each call opens its own X
// connection).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlisk::test {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  // Writes the image as a PNG file; false when it cannot.
  bool save_png(const std::filesystem::path& file) const;
};

// The rectangle of the screen of $DISPLAY; nothing when it cannot be read.
std::optional<ScreenImage> capture_screen(int x, int y, int width, int height);

struct WindowGeometry {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest shown window whose whole title is `title` (found with
// xdotool), with its place on the screen; nothing when there is none.
std::optional<WindowGeometry> window_geometry(const std::string& title);

}  // namespace orlisk::test
