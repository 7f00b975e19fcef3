/*
 * Works out the overlay's window size, placement, hover zone and drawn area, and builds its JSON
 * payloads, all without stored state. The state picks the window size, and overlay_visible_area
 * places the pill inside that same size, so the two tables must change together. Placement and
 * hover scale their logical constants to physical pixels, while the visible area stays in logical
 * pixels from the window's top-left corner.
 */
#include "app/overlay/overlay_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orlisk {

std::string_view overlay_state_wire_name(OverlayState s) {
  switch (s) {
    case OverlayState::Active: return "active";
    case OverlayState::Recording: return "recording";
    case OverlayState::Processing: return "processing";
    case OverlayState::Inserting: return "inserting";
    case OverlayState::Busy: return "busy";
    case OverlayState::Error: return "error";
  }
  return "active";
}

LogicalSize overlay_logical_size(OverlayState s) {
  switch (s) {
    case OverlayState::Active: return {220, 78};
    case OverlayState::Busy: return {250, 56};
    default: return {200, 56};
  }
}

PhysicalPoint overlay_position(const MonitorGeometry& monitor, PhysicalSize outer) {
  // Signed 32-bit difference, divided with truncation toward zero.
  std::int32_t dx = static_cast<std::int32_t>(monitor.size.width) - outer.width;
  // A 200 px window on a 1920 px monitor at x 0 gets 0 + 1720 / 2 = 860; a window wider than the
  // monitor starts left of it.
  int x = monitor.position.x + dx / 2;
  // At scale 1.5 the margin is 64.5, cut to 64.
  int margin = static_cast<int>(std::trunc(kOverlayBottomMargin * monitor.scale));
  int y = monitor.position.y + monitor.size.height - (margin + outer.height);
  return {x, y};
}

bool overlay_hover_contains(PhysicalPoint window_pos, PhysicalSize window_size, double scale,
                            PhysicalPoint cursor) {
  // A 200x56 window at (860, 981) with scale 1 has its centre line at 960 and bottom at 1037, so x
  // 865 to 1055 and y 991 to 1037 count as inside.
  int cx = window_pos.x + window_size.width / 2;
  int hx = static_cast<int>(std::trunc(kOverlayHoverHalfWidth * scale));
  int hy = static_cast<int>(std::trunc(kOverlayHoverHeight * scale));
  int bottom = window_pos.y + window_size.height;
  return cx - hx <= cursor.x && cursor.x <= cx + hx && bottom - hy <= cursor.y &&
         cursor.y <= bottom;
}

namespace {

// The pill of each state as overlay.html draws it: its size, its distance
// from the window's bottom, and the hint above the resting pill.
constexpr int kPillBottomMargin = 14;
constexpr LogicalSize kHintSize{190, 28};
constexpr int kHintBottom = 32;

LogicalSize pill_size(OverlayState s) {
  switch (s) {
    case OverlayState::Active: return {64, 6};
    case OverlayState::Busy: return {234, 30};
    case OverlayState::Error: return {130, 28};
    default: return {168, 30};
  }
}

// A box with fully rounded ends (radius half its height) as rows of pixels:
// a row keeps the pixels whose centres lie inside the rounded outline.
void add_capsule(std::vector<LogicalRect>& rows, LogicalRect box) {
  const double r = box.height / 2.0;
  for (int y = 0; y < box.height; ++y) {
    const double dy = std::abs(y + 0.5 - r);
    // The first pixel whose centre is not left of the arc. For height 6, r is 3: row 0 has dy 2.5
    // and inset ceil(0.84) = 1, row 2 has dy 0.5 and inset 0.
    const int inset = static_cast<int>(std::ceil(r - std::sqrt(std::max(0.0, r * r - dy * dy)) - 0.5));
    const int width = box.width - 2 * std::max(0, inset);
    if (width > 0) rows.push_back({box.x + std::max(0, inset), box.y + y, width, 1});
  }
}

}  // namespace

std::vector<LogicalRect> overlay_visible_area(OverlayState s, bool hinted) {
  const LogicalSize window = overlay_logical_size(s);
  const LogicalSize pill = pill_size(s);
  std::vector<LogicalRect> rows;
  if (hinted && s == OverlayState::Active) {
    // In the 220x78 window the hint starts at (15, 18) and ends above y 46; the pill below starts
    // at (78, 58), so their rows never overlap.
    add_capsule(rows, {(window.width - kHintSize.width) / 2, window.height - kHintBottom - kHintSize.height,
                       kHintSize.width, kHintSize.height});
  }
  add_capsule(rows, {(window.width - pill.width) / 2, window.height - kPillBottomMargin - pill.height,
                     pill.width, pill.height});
  return rows;
}

nlohmann::ordered_json level_payload(float level) {
  if (!std::isfinite(level)) return nullptr;  // JSON has no NaN or infinity
  char buf[32];
  // The round trip through text yields the double nearest the float's short decimal, where a plain
  // cast would keep the float's binary error.
  auto r = std::to_chars(buf, buf + sizeof buf, level);
  double shortest = 0;
  std::from_chars(buf, r.ptr, shortest);
  return shortest;
}

nlohmann::ordered_json overlay_update_payload(OverlayState s, float level, std::string_view label) {
  nlohmann::ordered_json payload{{"state", overlay_state_wire_name(s)}, {"level", level_payload(level)}};
  if (!label.empty()) payload["label"] = std::string(label);
  return payload;
}

std::string test_serialize_overlay_update(OverlayState s, float level, std::string_view label) {
  return overlay_update_payload(s, level, label).dump();
}

}  // namespace orlisk
