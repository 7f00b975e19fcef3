/*
 * Checks the text form and ordering of version 7 UUIDs, and how context added to an error builds
 * its message chain.
 */
#include "core/uuid.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace orlisk {
namespace {

TEST(Uuid, Version7FormatAndTimeOrder) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = new_uuid_v7();
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // The 48-bit time fills the first twelve hex digits, 13 characters with the hyphen.
  EXPECT_EQ(new_uuid_v7_at(0x0123456789ABull).substr(0, 13), "01234567-89ab");
  // Text comparison is settled at 03e8 against 03e9, before any later digits count.
  EXPECT_LT(new_uuid_v7_at(1000), new_uuid_v7_at(1001));
}

TEST(Error, ContextChain) {
  Result<int> r = fail("Permission denied");
  r = with_context(std::move(r), "read /x/config.json");
  r = with_context(std::move(r), "settings");
  ASSERT_FALSE(r);
  // Context added last comes first.
  EXPECT_EQ(r.error().chain(), "settings: read /x/config.json: Permission denied");
  EXPECT_EQ(r.error().outermost(), "settings");
  EXPECT_EQ(Error("plain").outermost(), "plain");
}

}  // namespace
}  // namespace orlisk
