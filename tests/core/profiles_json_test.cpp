/*
 * Checks how application profiles are written to JSON and read back, with exact texts on the
 * writing side and whole records on the reading side. The single-record tests go through read(),
 * which joins parsing and mapping into one Result, so a case sees one value or one error. Expected
 * records start from user_profile(), whose unset fields keep the defaults of AppProfile. The round
 * trip and the last failure check use the list form instead.
 */
#include "core/profiles.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

Result<AppProfile> read(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return fail(doc.error());
  return test_profile_from_json(*doc);
}

AppProfile user_profile(std::string id, std::string name, std::string app_match) {
  AppProfile p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.app_match = std::move(app_match);
  return p;
}

TEST(ProfileJson, WritesKeysInFieldOrder) {
  // An unset rewrite_enabled is left out, not written as null, so the default profile has eight
  // keys where the ide profile below has nine.
  EXPECT_EQ(profile_to_json(default_profile()),
            R"({"id":"default","name":"По умолчанию","app_match":"","auto_punctuation":true,)"
            R"("trailing_period":true,"manual_punctuation":false,"rewrite_style":"casual",)"
            R"("is_builtin":true})");
  EXPECT_EQ(profile_to_json(builtin_profiles()[3]),
            R"({"id":"ide","name":"IDE / Терминал","app_match":"code","auto_punctuation":false,)"
            R"("trailing_period":false,"manual_punctuation":false,"rewrite_style":"verbatim",)"
            R"("rewrite_enabled":false,"is_builtin":true})");
  EXPECT_EQ(profiles_to_json({}), "[]");
}

TEST(ProfileJson, RoundTripsEveryBuiltInProfile) {
  std::vector<AppProfile> all = builtin_profiles();
  all.push_back(default_profile());
  // The default profile carries no rewrite_enabled of its own; setting it sends a true through the
  // round trip beside the false of the ide profile.
  all.back().rewrite_enabled = true;
  auto doc = json::parse(profiles_to_json(all));
  ASSERT_TRUE(doc) << doc.error().message;
  auto back = test_profiles_from_json(*doc);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, all);
}

TEST(ProfileJson, ReadsWithDefaults) {
  const AppProfile minimal = user_profile("u", "N", "x");

  AppProfile business = minimal;
  business.rewrite_style = RewriteStyle::Business;
  AppProfile full = minimal;
  full.trailing_period = true;
  full.manual_punctuation = true;
  full.rewrite_style = RewriteStyle::Verbatim;
  // auto_punctuation is not set here because it is true by default; the array case for this record
  // passes true in that place.
  full.rewrite_enabled = false;
  full.is_builtin = true;

  struct Case {
    const char* text;
    AppProfile want;
  };
  // Absent and null rewrite_enabled both read as unset, unknown keys are skipped, and a record may
  // also be an array in field order. The array may stop early once the three required strings are
  // there: its missing tail takes the defaults.
  const Case cases[] = {
      {R"({"id":"u","name":"N","app_match":"x"})", minimal},
      {R"({"id":"u","name":"N","app_match":"x","rewrite_enabled":null,"extra":[1]})", minimal},
      {R"({"id":"u","name":"N","app_match":"x","rewrite_style":{"business":null}})", business},
      {R"({"id":"z","id":"u","name":"N","app_match":"x"})", minimal},  // later key holds
      {R"(["u","N","x"])", minimal},
      {R"(["u","N","x",true,true,true,"verbatim",false,true])", full},
      {R"(["u","N","x",true,false,false,"casual",null])", minimal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = read(c.text);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(*p, c.want);
  }
}

TEST(ProfileJson, FailuresNameTheCause) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A short array is reported by the place of the first missing required element: two strings fill
  // places 0 and 1, so app_match is missing at 2. Variant names are matched with case.
  const Case cases[] = {
      {R"({"id":"u","app_match":"x"})", "missing field `name`"},
      {R"(["u","N"])", "invalid length 2, expected struct AppProfile with 9 elements"},
      {R"(["u","N","x",true,true,true,"casual",null,false,1])",
       "invalid length 10, expected fewer elements in array"},
      {R"({"id":"u","name":"N","app_match":"x","rewrite_style":"Business"})",
       "unknown variant `Business`, expected one of `casual`, `business`, `verbatim`"},
      {R"({"id":"u","name":"N","app_match":"x","auto_punctuation":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"id":"u","name":null,"app_match":"x"})", "invalid type: null, expected a string"},
      {R"("u")", "invalid type: string \"u\", expected struct AppProfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = read(c.text);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().message, c.message);
  }
  // One bad element fails the whole list, even after a complete first profile.
  auto doc = json::parse(R"([{"id":"a","name":"b","app_match":"c"}, 5])");
  ASSERT_TRUE(doc);
  EXPECT_FALSE(test_profiles_from_json(*doc));
}

}  // namespace
}  // namespace orlisk
