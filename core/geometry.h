// Window geometry in the two units the desktop uses: logical pixels (what
// the pages and the layout are written in) and physical pixels (device
// pixels: logical x the monitor's scale factor). The windows of the shell
// and the overlay's layout share these types.
//
//   PhysicalSize outer = to_physical(LogicalSize{220, 78}, monitor.scale);
//
// Thread rule: plain values.
#pragma once

namespace orlisk {

struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A rectangle of logical pixels inside a window.
struct LogicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LogicalRect&) const = default;
};

struct PhysicalPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// A monitor in physical pixels, with its scale factor.
struct MonitorGeometry {
  PhysicalPoint position;
  PhysicalSize size;
  double scale = 1.0;
};

// size with each side at most room's, never below 1 px: a window's inner
// size in the room its screen leaves it.
constexpr LogicalSize fit_within(LogicalSize size, LogicalSize room) {
  auto side = [](int wanted, int limit) {
    int s = wanted < limit ? wanted : limit;
    return s < 1 ? 1 : s;
  };
  return {side(size.width, room.width), side(size.height, room.height)};
}

// A logical size in physical pixels at scale (each side rounded down).
constexpr PhysicalSize to_physical(LogicalSize size, double scale) {
  return {static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)};
}

}  // namespace orlisk
