#include "app/overlay/overlay_layout.h"

#include <gtest/gtest.h>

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

TEST(OverlayLayoutTest, UpdatePayload) {
  const std::vector<std::tuple<OverlayState, float, std::string>> cases = {
      {OverlayState::Active, 0.0f, R"({"state":"active","level":0.0})"},
      {OverlayState::Recording, 0.1f, R"({"state":"recording","level":0.1})"},
      {OverlayState::Processing, 1.0f, R"({"state":"processing","level":1.0})"},
      {OverlayState::Inserting, 0.5f, R"({"state":"inserting","level":0.5})"},
      {OverlayState::Busy, 0.0f, R"({"state":"busy","level":0.0})"},
      {OverlayState::Error, 0.0f, R"({"state":"error","level":0.0})"},
  };
  for (const auto& [state, level, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(serialize_overlay_update(state, level), want);
  }
}

}  // namespace
}  // namespace orlisk
