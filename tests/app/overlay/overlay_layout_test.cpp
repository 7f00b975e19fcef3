/*
 * Checks the overlay's size, position, hover zone, cut-out shape and update message by calling the
 * layout functions directly, with no window or display. Each test walks a table of inputs and
 * expected values, and a scoped trace names the failing row. The expected numbers are exact pixels
 * and exact JSON text, so a change to a pill size, margin or rounding shows up here.
 */
#include "app/overlay/overlay_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlisk {
namespace {

TEST(OverlayLayoutTest, PlacementAtTheBottomCentre) {
  struct Case {
    const char* name;
    MonitorGeometry monitor;
    OverlayState state;
    PhysicalPoint want;
  };
  const MonitorGeometry hd{{0, 0}, {1920, 1080}, 1.0};
  // The rows fit a 43 px bottom margin that is scaled and truncated: at 1.25 the Error window is
  // 250x70 and the margin 53.75 becomes 53, so y = 1350 - 70 - 53 = 1227. The last row shows that
  // the monitor's origin is added: -1920 + 850 = -1070.
  const std::vector<Case> cases = {
      {"active", hd, OverlayState::Active, {850, 959}},
      {"busy", hd, OverlayState::Busy, {835, 981}},
      {"recording", hd, OverlayState::Recording, {860, 981}},
      {"scale 1.5", {{0, 0}, {2880, 1620}, 1.5}, OverlayState::Active, {1275, 1439}},
      {"scale 1.25", {{0, 0}, {2400, 1350}, 1.25}, OverlayState::Error, {1075, 1227}},
      {"left of primary", {{-1920, 0}, {1920, 1080}, 1.0}, OverlayState::Active, {-1070, 959}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogicalSize logical = overlay_logical_size(c.state);
    // The position is computed from physical pixels, so the logical size is scaled first; 220x78
    // at 1.5 gives 330x117.
    PhysicalSize outer{static_cast<int>(logical.width * c.monitor.scale),
                       static_cast<int>(logical.height * c.monitor.scale)};
    EXPECT_EQ(overlay_position(c.monitor, outer), c.want);
  }
}

TEST(OverlayLayoutTest, HoverZoneBoundsAreInclusive) {
  // A 220x78 window at (850, 959): centre 960, zone x 865..1055, y 991..1037.
  const PhysicalPoint pos{850, 959};
  const PhysicalSize size{220, 78};
  struct Case {
    PhysicalPoint cursor;
    double scale;
    bool want;
  };
  // Only the zone grows in the 1.5 rows, the window stays 220x78: its left edge is 960 - 95 * 1.5
  // = 817.5, so 818 is inside although the window starts at 850.
  const std::vector<Case> cases = {
      {{865, 1000}, 1.0, true},  {{864, 1000}, 1.0, false}, {{1055, 1037}, 1.0, true},
      {{1056, 1000}, 1.0, false}, {{960, 991}, 1.0, true},   {{960, 990}, 1.0, false},
      {{960, 1038}, 1.0, false}, {{818, 1000}, 1.5, true},  {{817, 1000}, 1.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y));
    EXPECT_EQ(overlay_hover_contains(pos, size, c.scale, c.cursor), c.want);
  }
}

// The area a window without compositing is cut to: the pill of each state,
// centred, 14 px above the window's bottom, with rounded ends; the hint only
// over the resting pill.
TEST(OverlayLayoutTest, VisibleAreaIsThePillOfTheState) {
  struct Case {
    OverlayState state;
    bool hinted;
    LogicalRect pill;  // the bounding box of the rows
    std::size_t rows;
  };
  // The hinted Active box is 46 high but has 34 rows, as the gap between hint and pill is left
  // out. Recording ignores the hint flag.
  const std::vector<Case> cases = {
      {OverlayState::Active, false, {78, 58, 64, 6}, 6},
      {OverlayState::Active, true, {15, 18, 190, 46}, 28 + 6},
      {OverlayState::Recording, true, {16, 12, 168, 30}, 30},
      {OverlayState::Busy, false, {8, 12, 234, 30}, 30},
      {OverlayState::Error, false, {35, 14, 130, 28}, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(overlay_state_wire_name(c.state)) + (c.hinted ? " hinted" : ""));
    std::vector<LogicalRect> rows = overlay_visible_area(c.state, c.hinted);
    ASSERT_EQ(rows.size(), c.rows);
    // The left and top start above any coordinate used here, so the first row replaces them.
    int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
    for (const LogicalRect& r : rows) {
      EXPECT_EQ(r.height, 1);
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
    EXPECT_EQ((LogicalRect{left, top, right - left, bottom - top}), c.pill);
  }
  // Rounded ends: the top row of the 30 px pill is narrower than its middle
  // rows, which span the whole width; the shape is symmetric.
  std::vector<LogicalRect> rows = overlay_visible_area(OverlayState::Recording, false);
  EXPECT_LT(rows.front().width, 168 - 2 * 8);
  EXPECT_EQ(rows[15].width, 168);
  EXPECT_EQ(rows.front().x, rows.back().x);
  EXPECT_EQ(rows.front().width, rows.back().width);
}

TEST(OverlayLayoutTest, UpdatePayload) {
  // Strings are compared whole, so key order counts. 0.1f must print as 0.1, without the digits of
  // its widened double, and an empty label leaves its key out.
  const std::vector<std::tuple<OverlayState, float, std::string, std::string>> cases = {
      {OverlayState::Active, 0.0f, "", R"({"state":"active","level":0.0})"},
      {OverlayState::Recording, 0.1f, "", R"({"state":"recording","level":0.1})"},
      {OverlayState::Processing, 1.0f, "", R"({"state":"processing","level":1.0})"},
      {OverlayState::Inserting, 0.5f, "", R"({"state":"inserting","level":0.5})"},
      {OverlayState::Busy, 0.0f, "", R"({"state":"busy","level":0.0})"},
      {OverlayState::Error, 0.0f, "", R"({"state":"error","level":0.0})"},
      {OverlayState::Error, 0.0f, "В буфере", R"({"state":"error","level":0.0,"label":"В буфере"})"},
  };
  for (const auto& [state, level, label, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(test_serialize_overlay_update(state, level, label), want);
  }
}

}  // namespace
}  // namespace orlisk
