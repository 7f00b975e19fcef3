/*
 * Checks case mapping, character properties, trimming, splitting and cutting of UTF-8 text against
 * literal expected values. Many cases are ones where treating a byte as a character fails:
 * mappings that change length, wide and no-break spaces, cuts inside a character, malformed bytes.
 * The tests share no state, so their order doesn't matter.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk::unicode {
namespace {

TEST(Unicode, CaseMappingMayChangeByteLength) {
  struct Case { std::string in, lower, upper; };
  const Case cases[] = {
      {"Привет, Мир", "привет, мир", "ПРИВЕТ, МИР"},
      {"İstanbul", "i\u0307stanbul", "İSTANBUL"},   // İ lowers to two code points
      {"straße", "straße", "STRASSE"},              // ß uppers to SS
      {"ẞ", "ß", "ẞ"},                             // capital sharp s: 3 bytes -> 2
      {"ЁЛКА ёлка", "ёлка ёлка", "ЁЛКА ЁЛКА"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},                    // final sigma
      {"", "", ""},
      {"ASCII only 42", "ascii only 42", "ASCII ONLY 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_lower(c.in), c.lower);
    EXPECT_EQ(to_upper(c.in), c.upper);
  }
}

TEST(Unicode, Properties) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u2028'));
  EXPECT_TRUE(is_white_space(U'\n'));
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero-width space is not White_Space
  EXPECT_TRUE(is_alphabetic(U'ё'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'1'));
  EXPECT_TRUE(is_numeric(U'Ⅻ'));  // Nl
  EXPECT_TRUE(is_numeric(U'½'));   // No
  EXPECT_TRUE(is_word_char(U'Ж'));
  EXPECT_FALSE(is_word_char(U'-'));
  EXPECT_TRUE(is_uppercase(U'Ё'));
  EXPECT_FALSE(is_uppercase(U'ё'));
}

TEST(Unicode, TrimAndSplit) {
  EXPECT_EQ(trim("\u00A0 привет \u3000"), "привет");
  EXPECT_EQ(trim_start("  a "), "a ");
  EXPECT_EQ(trim_end("  a \n"), "  a");
  EXPECT_EQ(trim(" \t "), "");
  auto parts = split_whitespace(" раз\u00A0два  три\n");
  // Must stop the test on a mismatch, since the lines below index three elements.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "раз");
  EXPECT_EQ(parts[1], "два");
  EXPECT_EQ(parts[2], "три");
  EXPECT_TRUE(is_blank(" \n\u2003"));
}

TEST(Unicode, BoundariesAndCounts) {
  std::string s = "aж€😀";  // 1 + 2 + 3 + 4 bytes
  EXPECT_EQ(count_scalars(s), 4u);
  // Tries each byte offset from 0 to 10, the end included, so cuts land inside every multi-byte
  // character. Returning 0 each time would pass this loop, hence the exact values after it: offset
  // 2 is inside ж and falls back to 1, while 3 already starts €.
  for (std::size_t n = 0; n <= s.size(); ++n) {
    SCOPED_TRACE(n);
    std::size_t b = floor_char_boundary(s, n);
    EXPECT_LE(b, n);
    EXPECT_TRUE(is_valid_utf8(s.substr(0, b)));
  }
  EXPECT_EQ(floor_char_boundary(s, 2), 1u);
  EXPECT_EQ(floor_char_boundary(s, 3), 3u);
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  // One bad byte becomes three, so the output is longer than the input: 2 bytes in, 4 out.
  EXPECT_EQ(to_lower("A\xFF"), "a\uFFFD");      // bad bytes never pass through
  EXPECT_EQ(from_u32(to_u32(s)), s);
}

}  // namespace
}  // namespace orlisk::unicode
