/*
 * Checks how text becomes X11 keysyms and batches of key indices, and how an executable path is
 * cut to its file name. The keysym table fixes the value for one character; the batch test expects
 * those same values grouped under a limit on spare keys. The tests share no state.
 */
#include "app/inject/typing_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "app/platform/x11/foreground_app.h"

namespace orlisk {
namespace {

TEST(TypingPlan, KeysymForEachCharacter) {
  struct Case {
    char32_t c;
    char32_t next;
    // Printable Latin-1 characters keep their code; the others, DEL included, get 0x01000000
    // added, so U+043F gives 0x0100043f.
    std::uint32_t keysym;
  };
  const Case cases[] = {
      {U'a', 0, 0x61},          {U'Z', 0, 0x5a},         {U' ', 0, 0x20},
      {U'~', 0, 0x7e},          {U'é', 0, 0xe9},         {U'\u00a0', 0, 0xa0},
      {U'п', 0, 0x0100043f},    {U'ё', 0, 0x01000451},   {U'Ё', 0, 0x01000401},
      {U'—', 0, 0x01002014},    {U'😀', 0, 0x0101f600},  {U'\n', 0, 0xff0d},
      {U'\t', 0, 0xff09},       {U'\r', U'\n', 0},       {U'\r', U'x', 0xff0d},
      {U'\x7f', 0, 0x0100007f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(keysym_for_char(c.c, c.next), c.keysym);
  }
}

TEST(TypingPlan, BatchesKeepOrderAndReuseKeys) {
  // "abca" fits one batch of three keys; the second "a" reuses its key.
  EXPECT_EQ(plan_typing("abca", 3),
            (std::vector<TypingBatch>{{{0x61, 0x62, 0x63}, {0, 1, 2, 0}}}));
  // Two spare keys: a new batch starts at the third distinct character.
  EXPECT_EQ(plan_typing("abca", 2),
            (std::vector<TypingBatch>{{{0x61, 0x62}, {0, 1}}, {{0x63, 0x61}, {0, 1}}}));
  // Zero spare keys counts as one.
  EXPECT_EQ(plan_typing("aab", 0),
            (std::vector<TypingBatch>{{{0x61}, {0, 0}}, {{0x62}, {0}}}));
  // The \r before \n yields keysym 0 and adds neither key nor index, so x, Return and y take keys
  // 0, 1 and 2.
  EXPECT_EQ(plan_typing("x\r\ny", 8),
            (std::vector<TypingBatch>{{{0x78, 0xff0d, 0x79}, {0, 1, 2}}}));
  EXPECT_TRUE(plan_typing("", 8).empty());
}

TEST(ForegroundApp, FileNameAfterLastSeparator) {
  // Both slash kinds separate, and a path that ends in one gives an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Program Files\\App\\Telegram.exe", "Telegram.exe"},
      {"C:/Program Files/App/Telegram.exe", "Telegram.exe"},
      {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr"},
      {"/usr/bin/python3.11 (deleted)", "python3.11 (deleted)"},
      {"plain", "plain"},
      {"/trailing/", ""},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(exe_file_name(path), name);
  }
}

}  // namespace
}  // namespace orlisk
