/*
 * These tests pin down how snippet templates are filled and how a spoken name finds its snippet.
 * The placeholder test passes in a fixed clock time, so whole strings can be compared. The lookup
 * tests store snippets in an in-memory database and ask for them by name, so storing, finding and
 * filling are exercised together.
 */
#include "app/postprocess/snippet_expansion.h"

#include <gtest/gtest.h>

#include "app/db/db.h"

namespace orlisk {
namespace {

TEST(SnippetExpansionTest, PlaceholdersAreFilledExactly) {
  std::tm t{};
  // std::tm counts years from 1900 and months from zero, so month 2 is March and the expected date
  // reads 05.03.2024.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  // Placeholders match in exact lower case with both braces, and anything else stays as written.
  // In "{{date}}" only the inner pair is consumed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Дата: {date}, время: {time}. {date}", "Дата: 05.03.2024, время: 09:07. 05.03.2024"},
      {"{Date} {TIME} {date", "{Date} {TIME} {date"},
      {"", ""},
      {"{time}{time}", "09:0709:07"},
      {"{{date}}", "{05.03.2024}"},
  };
  for (const auto& [tmpl, want] : cases) {
    SCOPED_TRACE(tmpl);
    EXPECT_EQ(expand_placeholders_at(tmpl, t), want);
  }
}

TEST(SnippetExpansionTest, ExpandsTheLiveSnippetOfThatName) {
  auto db = *Db::open_in_memory();
  ASSERT_TRUE(db->upsert_snippet("подпись", "С уважением,\nИван"));
  ASSERT_TRUE(db->upsert_snippet("сегодня", "{date}"));
  EXPECT_EQ(expand_snippet_by_name(*db, "подпись"), "С уважением,\nИван");
  EXPECT_EQ(expand_snippet_by_name(*db, "нет такого"), std::nullopt);
  std::optional<std::string> today = expand_snippet_by_name(*db, "сегодня");
  ASSERT_TRUE(today);
  // This expansion reads the current clock, so only its shape can be checked.
  EXPECT_EQ(today->size(), 10u);  // dd.mm.yyyy
  EXPECT_EQ((*today)[2], '.');
}

// Recognisers end the spoken name with their own marks and may capitalise
// it; an exact name still wins over a looser match.
TEST(SnippetExpansionTest, FindsASpokenNameDespiteTheRecognisersMarksAndCase) {
  auto db = *Db::open_in_memory();
  ASSERT_TRUE(db->upsert_snippet("адрес", "ул. Ленина, 1"));
  ASSERT_TRUE(db->upsert_snippet("Signature", "Best, Ann"));
  ASSERT_TRUE(db->upsert_snippet("итог.", "точный"));
  ASSERT_TRUE(db->upsert_snippet("итог", "без точки"));
  // "Итог?" has no exact match, so it falls back to "итог", while "адреса." shows that a longer
  // word does not match "адрес".
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"адрес.", "ул. Ленина, 1"},
      {"Адрес.", "ул. Ленина, 1"},
      {"АДРЕС!", "ул. Ленина, 1"},
      {" адрес… ", "ул. Ленина, 1"},
      {"signature.", "Best, Ann"},
      {"итог.", "точный"},
      {"Итог?", "без точки"},
      {"адреса.", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [spoken, want] : cases) {
    SCOPED_TRACE(spoken);
    EXPECT_EQ(expand_snippet_by_name(*db, spoken), want);
  }
}

}  // namespace
}  // namespace orlisk
