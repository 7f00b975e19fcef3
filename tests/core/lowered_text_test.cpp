#include "core/lowered_text.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

// The per-character mapping must agree with the whole-text one everywhere,
// final sigma included.
TEST(LoweredText, AgreesWithWholeTextLowering) {
  std::string all;
  for (char32_t c = 1; c < 0x30000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    unicode::append_utf8(all, c);
  }
  EXPECT_EQ(lower_text(all), unicode::to_lower(all));

  const char* texts[] = {"ΟΔΟΣ", "ΟΔΟΣ ΟΔΟΣ.", "Σ", "ΑΣ'Β", "ΑΣ'", "İSTANBUL", "Straße ẞ",
                         "KELVIN \u212A", "Привет, МИР"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(lower_text(t), unicode::to_lower(t));
    EXPECT_EQ(lower_with_offsets(t).text, unicode::to_lower(t));
  }
}

// Found by fuzzing: stray bytes read as U+FFFD, three times their length.
TEST(LoweredText, InvalidBytesTripleInLength) {
  const std::string bad(64, '\xFF');
  LoweredText l = lower_with_offsets(bad);
  EXPECT_EQ(l.text, unicode::to_lower(bad));
  EXPECT_EQ(l.text.size(), 3 * bad.size());
  EXPECT_EQ(l.original_span(3, 6), (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(lower_text(bad), l.text);
}

TEST(LoweredText, KnowsWhenCopyRunsInStep) {
  EXPECT_TRUE(lower_with_offsets("Привет, МИР! abc").in_step());
  EXPECT_FALSE(lower_with_offsets("aİb").in_step());   // length changes
  EXPECT_FALSE(lower_with_offsets("ΟΔΟΣ").in_step());  // Σ depends on neighbours
  EXPECT_FALSE(lower_with_offsets("K\u212A").in_step());  // Kelvin sign: 3 bytes -> 1

  char buf[18];
  EXPECT_EQ(lower_into("ВСЁ", buf), "всё");
  EXPECT_EQ(lower_into("ДЛИННОЕ", buf), std::nullopt);
  EXPECT_EQ(apply_edits("раз два", {{6, 7, ", "}}), "раз, два");
}

TEST(LoweredText, SpansMapBackOnlyOnWholeCharacters) {
  // İ (2 bytes) lowers to i + U+0307 (3 bytes).
  LoweredText l = lower_with_offsets("aİb");
  ASSERT_EQ(l.text, "ai\xCC\x87" "b");
  EXPECT_EQ(l.original_span(1, 4), (std::pair<std::size_t, std::size_t>{1, 3}));
  EXPECT_EQ(l.original_span(4, 5), (std::pair<std::size_t, std::size_t>{3, 4}));
  EXPECT_EQ(l.original_span(1, 2), std::nullopt);  // only the "i" of "i̇"
  EXPECT_EQ(l.original_span(2, 5), std::nullopt);
  EXPECT_EQ(l.original_span(0, 6), std::nullopt);  // past the end
}

}  // namespace
}  // namespace orlisk
