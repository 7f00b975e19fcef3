#include "core/text_words.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

// The inline shortcuts must answer exactly as the property lookups do.
TEST(TextWords, FastPredicatesAgreeWithUnicode) {
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    ASSERT_EQ(is_space_char(c), unicode::is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(is_word_character(c), unicode::is_word_char(c)) << std::hex << static_cast<std::uint32_t>(c);
    std::string s = unicode::encode(c);
    ASSERT_EQ(space_len_at(s, 0), unicode::is_white_space(c) ? s.size() : 0) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(decode_fast(s, 0).cp, c);
  }
}

TEST(TextWords, SplitsLikeUnicodeSplit) {
  const std::string texts[] = {
      "",
      "  a  b\tc\n",
      "раз\u00A0два\u2028три\u3000четыре\u0085пять",
      "x\xE2\xC2\xA0y",     // a stray lead byte before a no-break space
      "\xC2 \xE2\x80",      // truncated sequences
      "\u200Bzero-width\u200Bis-not-space",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(split_words(t), unicode::split_whitespace(t));
  }
  EXPECT_EQ(join_words(" раз \n два\u3000\u3000три "), "раз два три");
}

TEST(TextWords, CoresAndBoundaries) {
  EXPECT_EQ(word_core("«всё,»"), "всё");
  EXPECT_EQ(word_core("..."), "");
  EXPECT_EQ(word_core("3.5"), "3.5");
  const std::string s = "ab İ,c";
  EXPECT_TRUE(stands_alone(s, 3, 5));   // İ between a space and a comma
  EXPECT_FALSE(stands_alone(s, 0, 1));  // "a" touches "b"
  EXPECT_EQ(char_before(s, 5), U'İ');
  EXPECT_EQ(char_before(s, 0), std::nullopt);
  EXPECT_EQ(char_at(s, s.size()), std::nullopt);
  EXPECT_EQ(char_before("\x80", 1), U'\uFFFD');
}

TEST(TextWords, HyphenJoinedWordsAreOneWord) {
  struct Case {
    std::string text;
    std::size_t begin, end;
    bool whole;
  };
  const Case cases[] = {
      {"в общем-то", 0, 13, false},
      {"в общем - да", 0, 13, true},   // a dash between words joins nothing
      {"в общем-", 0, 13, true},
      {"кое-как бы", 7, 18, false},
      {"-как бы", 1, 12, true},
      {"точка\u2011в", 0, 10, false},  // non-breaking hyphen
      {"x-\xC3", 0, 1, true},          // a stray byte after the hyphen reads as no word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stands_as_words(c.text, c.begin, c.end), c.whole);
  }
}

}  // namespace
}  // namespace orlisk
