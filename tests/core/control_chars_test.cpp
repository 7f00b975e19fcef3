#include "core/control_chars.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(StripControlCharacters, C0C1AndDelGoLineFeedAndTabStay) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"plain ёжик", "plain ёжик"},
      {"a\x1b[31mb", "a[31mb"},
      {std::string("x\0y", 3), "xy"},
      {"bell\x07 etx\x03 del\x7f", "bell etx del"},
      {"c1\xc2\x80-\xc2\x9f-\xc2\xa0", "c1--\xc2\xa0"},  // U+00A0 is not a control
      {"lines\r\nand\ttabs\n", "lines\nand\ttabs\n"},
      {"bad \xff byte", "bad \xff byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strip_control_characters(c.text), c.expected);
    // The test agrees with the cut: a text holds a control exactly when
    // stripping changes it.
    EXPECT_EQ(has_control_characters(c.text), c.expected != c.text);
  }
}

}  // namespace
}  // namespace orlisk
