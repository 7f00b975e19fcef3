// A window's inner size in the room its screen leaves it: kept where it
// fits, each side cut to the room where not.
#include "core/geometry.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(Geometry, ASizeIsCutToItsRoomSideBySide) {
  struct Case {
    LogicalSize size, room, fitted;
  };
  const Case cases[] = {
      {{520, 680}, {1280, 772}, {520, 680}},  // fits: kept
      {{520, 680}, {1024, 576}, {520, 576}},  // a small screen: only the height
      {{900, 600}, {800, 576}, {800, 576}},
      {{900, 600}, {900, 600}, {900, 600}},  // exactly the room
      {{900, 600}, {0, -20}, {1, 1}},        // no room at all: never below 1 px
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " in "
                                    << c.room.width << "x" << c.room.height);
    LogicalSize got = fit_within(c.size, c.room);
    EXPECT_EQ(got.width, c.fitted.width);
    EXPECT_EQ(got.height, c.fitted.height);
  }
}

}  // namespace
}  // namespace orlisk
