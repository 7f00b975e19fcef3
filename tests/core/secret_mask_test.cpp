/*
 * Pins down the masking of secrets in text and the shortening of long quoted bodies. Masking
 * covers a given token wherever it stands and the value after a bearer word; shortening keeps
 * whole UTF-8 characters and adds the full size.
 */
#include "core/secret_mask.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(MaskSecrets, TokenAndBearerValues) {
  struct Case {
    std::string text, token, expected;
  };
  // An empty or blank token masks nothing by itself. A bearer value needs one space before it and
  // runs on through a backslash up to the quote.
  const Case cases[] = {
      {"plain", "sk-1", "plain"},
      {"got sk-1 and sk-1", "sk-1", "got *** and ***"},
      {"Authorization: Bearer sk-1", "sk-1", "Authorization: Bearer ***"},
      {R"({"h":"Bearer abc.DEF-_~+/=="})", "", R"({"h":"Bearer ***"})"},
      {"bearer x BEARER y", "", "bearer *** BEARER ***"},
      {R"(Bearer ab\/cd", next)", "", R"(Bearer ***", next)"},
      {"Bearer ", "", "Bearer "},
      {"Bearer  two spaces", "", "Bearer  two spaces"},
      {"blank token keeps text", "  ", "blank token keeps text"},
      {"Bearer sk-1", "sk-1", "Bearer ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mask_secrets(c.text, c.token), c.expected);
  }
}

TEST(CutQuotedBody, AtACharacterBoundaryWithTheWholeSize) {
  EXPECT_EQ(cut_quoted_body("short"), "short");
  EXPECT_EQ(cut_quoted_body(std::string(300, 'x')), std::string(300, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 200; ++i) cyrillic += "ж";  // two bytes each
  // The text has 1 + 400 = 401 bytes, and a cut at 300 would split the letter at bytes 299 and
  // 300. It moves back to 299: the x and 298 bytes of letters.
  const std::string cut = cut_quoted_body(std::string("x").append(cyrillic));
  EXPECT_EQ(cut, std::string("x").append(cyrillic, 0, 298).append("… (401 bytes)"));
}

}  // namespace
}  // namespace orlisk
