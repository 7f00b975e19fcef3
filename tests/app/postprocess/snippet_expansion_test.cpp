#include "app/postprocess/snippet_expansion.h"

#include <gtest/gtest.h>

#include "app/db/db.h"

namespace orlisk {
namespace {

TEST(SnippetExpansionTest, PlaceholdersAreFilledExactly) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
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
  EXPECT_EQ(today->size(), 10u);  // dd.mm.yyyy
  EXPECT_EQ((*today)[2], '.');
}

}  // namespace
}  // namespace orlisk
