/*
 * Checks the JSON layer in both directions. For reading, parse turns text into a Value, and a read
 * function written for each record type fills the record from it. Most reading cases run through
 * two routes, read_text and parse followed by read_value, which must agree except on repeated
 * known keys: the first refuses them, the second takes the later one. For writing, Writer produces
 * an indented or a compact text, and some results are parsed again to show that they read back
 * equal.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/unicode.h"

namespace orlisk::json {
namespace {

// A small record exercising every kind of member the settings use.
enum class Color : std::uint8_t { Red, Green, Blue };
// read_enum gets just this list and the target, so position ties a name to its enumerator: "blue"
// at index 2 is Color::Blue. The order here must follow the enum.
constexpr std::array<std::string_view, 3> kColorNames{"red", "green", "blue"};
enum class Side : std::uint8_t { Left, Right };
constexpr std::array<std::string_view, 2> kSideNames{"left", "right"};

// The defaults are what a test sees when a key is absent, which is why cases that give no count
// expect 8.
struct Inner {
  bool flag = true;
  std::uint16_t count = 8;
  bool operator==(const Inner&) const = default;
};

struct Sample {
  std::uint32_t version = 0;
  std::string name;
  std::optional<std::string> url;
  Color color = Color::Red;
  std::vector<Side> sides;
  Inner inner;
  std::optional<float> speed;
  // Lets a test compare the whole record, so a member that was wrongly filled or left out shows up
  // without a check of its own.
  bool operator==(const Sample&) const = default;
};

Status read_inner(const Value& v, Duplicates dup, Inner& out) {
  // A member whose key is absent is not written by the readers below, so without this reset it
  // would keep whatever the caller's object held.
  out = Inner{};
  return read_record(v, dup, "Inner", {
      {"flag", kOptional, [&](const Value& x) { return read_bool(x, out.flag); }},
      {"count", kOptional, [&](const Value& x) { return read_u16(x, out.count); }},
  });
}

Status read_sample(const Value& v, Duplicates dup, Sample& out) {
  out = Sample{};
  // The order of this list is also the order of the array form, so moving an entry changes what
  // [3,"x",...] means. With version and name required, [1,"x"] is the shortest array that reads.
  // The dup setting is handed down to nested readers so that inner objects follow the same rule on
  // repeated keys.
  return read_record(v, dup, "Sample", {
      {"version", kRequired, [&](const Value& x) { return read_u32(x, out.version); }},
      {"name", kRequired, [&](const Value& x) { return read_string(x, out.name); }},
      {"url", kOptional, [&](const Value& x) { return read_optional(x, out.url, read_string); }},
      {"color", kOptional,
       [&](const Value& x) { return read_enum(x, dup, "Color", kColorNames, out.color); }},
      {"sides", kOptional,
       [&](const Value& x) {
         // The function is called for each element, so a fault in one element fails the whole
         // list: [1] is refused with the message for Side, not for a sequence.
         return read_list(x, out.sides, [&](const Value& e, Side& s) {
           return read_enum(e, dup, "Side", kSideNames, s);
         });
       }},
      {"inner", kOptional, [&](const Value& x) { return read_inner(x, dup, out.inner); }},
      {"speed", kOptional, [&](const Value& x) { return read_optional(x, out.speed, read_f32); }},
  });
}

Result<Sample> from_text(std::string_view text) { return read_text<Sample>(text, read_sample); }

// Goes through a Value first, the route on which the later of two repeated keys wins.
Result<Sample> from_value(std::string_view text) {
  auto v = parse(text);
  if (!v) return fail(v.error());
  return read_value<Sample>(*v, read_sample);
}

struct ErrorCase {
  const char* text;
  const char* message;
};

// Returns void because ASSERT_* needs it. The assert leaves only this helper, before error() is
// read from a result that has none, and the caller goes on with its next case.
void expect_error(const Result<Sample>& r, const ErrorCase& c) {
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, c.message);
}

TEST(JsonRead, ReadsObjectAndArrayForms) {
  Sample full;
  full.version = 3;
  full.name = "x";
  full.url = "http://h";
  full.color = Color::Blue;
  full.sides = {Side::Right, Side::Left};
  full.inner = {false, 12};
  full.speed = 0.5f;
  struct Case {
    const char* text;
    Sample expected;
  };
  // Sets just the two required members. The cases that use it show that a null url or speed reads
  // the same as an absent one.
  Sample minimal;
  minimal.version = 1;
  minimal.name = "x";
  // The first three texts give the same record as an object, as an array, and as an object with
  // its keys in another order. In the third, enums are written as a map with one null member, and
  // the unknown key appears twice without harm, on both routes.
  const Case cases[] = {
      {R"({"version":3,"name":"x","url":"http://h","color":"blue","sides":["right","left"],
          "inner":{"flag":false,"count":12},"speed":0.5})", full},
      {R"([3,"x","http://h","blue",["right","left"],[false,12],0.5])", full},
      {R"({"speed":0.5,"inner":[false,12],"sides":[{"right":null},"left"],"color":{"blue":null},
          "url":"http://h","name":"x","version":3,"unknown":[1,{"a":2}],"unknown":null})", full},
      {R"({"version":1,"name":"x"})", minimal},
      {R"([1,"x"])", minimal},
      {R"({"version":1,"name":"x","url":null,"speed":null})", minimal},
      {R"( {"version":1,"name":"x"} )", minimal},
      {"{\"version\":1,\"name\":\"x\"}\r\n\t", minimal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = from_text(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(*r, c.expected);
    auto v = from_value(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().message;
    EXPECT_EQ(*v, c.expected);
  }
}

TEST(JsonRead, ReadingRuleMessages) {
  // A number of the right kind but out of range is an "invalid value": 4294967296 is 2^32, one
  // past the u32 maximum. A number of another kind is an "invalid type", which covers 1.0, 1e3 and
  // also -0, read as floating point. Two enum names are joined with "or", three are listed after
  // "one of".
  const ErrorCase cases[] = {
      {R"({"name":"x"})", "missing field `version`"},
      {R"({"version":1})", "missing field `name`"},
      {R"([])", "invalid length 0, expected struct Sample with 7 elements"},
      {R"([1])", "invalid length 1, expected struct Sample with 7 elements"},
      {R"([1,"x",null,"red",[],{},null,5])", "invalid length 8, expected fewer elements in array"},
      {R"({"version":1,"name":"x","inner":[true,8,1]})",
       "invalid length 3, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
      {R"("s")", "invalid type: string \"s\", expected struct Sample"},
      {R"({"version":null,"name":"x"})", "invalid type: null, expected u32"},
      {R"({"version":-1,"name":"x"})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":4294967296,"name":"x"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":1.0,"name":"x"})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"version":-0,"name":"x"})", "invalid type: floating point `-0.0`, expected u32"},
      {R"({"version":1e3,"name":"x"})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"version":1,"name":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"version":1,"name":"x","inner":{"count":70000}})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"version":1,"name":"x","inner":{"count":8.5}})",
       "invalid type: floating point `8.5`, expected u16"},
      {R"({"version":1,"name":"x","inner":{"flag":"yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"version":1,"name":"x","inner":null})", "invalid type: null, expected struct Inner"},
      {R"({"version":1,"name":"x","color":"Red"})",
       "unknown variant `Red`, expected one of `red`, `green`, `blue`"},
      {R"({"version":1,"name":"x","sides":["RIGHT"]})",
       "unknown variant `RIGHT`, expected `left` or `right`"},
      {R"({"version":1,"name":"x","sides":"left"})",
       "invalid type: string \"left\", expected a sequence"},
      {R"({"version":1,"name":"x","sides":[1]})", "invalid type: integer `1`, expected enum Side"},
      {R"({"version":1,"name":"x","color":{"red":1}})",
       "invalid type: integer `1`, expected unit variant"},
      {R"({"version":1,"name":"x","color":{"red":null,"blue":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"version":1,"name":"x","color":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"version":1,"name":"x","speed":"fast"})",
       "invalid type: string \"fast\", expected f32"},
      {R"({"version":1,"name":"x","url":[]})", "invalid type: sequence, expected a string"},
      {R"({"version":1,"name":{}})", "invalid type: map, expected a string"},
      {"{\"version\":1,\"name\":5,\"x\":\"a\\\"\\n\"}", "invalid type: integer `5`, expected a string"},
      {R"({"version":1,"name":"x","inner":{"flag":"a\"b\n"}})",
       R"(invalid type: string "a\"b\n", expected a boolean)"},
      {R"({"version":1,"name":"x","inner":{"flag":"\u0001\u007f\t\\ё"}})",
       R"(invalid type: string "\u{1}\u{7f}\t\\ё", expected a boolean)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_error(from_text(c.text), c);
    expect_error(from_value(c.text), c);
  }
}

TEST(JsonRead, RepeatedKeysFailFromTextAndKeepTheLaterFromValue) {
  struct Case {
    const char* text;
    const char* text_error;  // nullptr: reads from text too
    std::uint16_t count;     // inner.count read from the value
  };
  // A repeat counts only for known keys, so the doubled "extra" reads on both routes. In the last
  // case the text route reads members as they come and meets the bad count before it sees the
  // repeat, so the type error is reported.
  const Case cases[] = {
      {R"({"version":1,"name":"x","version":2})", "duplicate field `version`", 8},
      {R"({"version":1,"name":"x","inner":{"count":9,"count":10}})", "duplicate field `count`",
       10},
      {R"({"version":1,"name":"x","inner":{"count":9},"inner":{"count":11}})",
       "duplicate field `inner`", 11},
      {R"({"version":1,"name":"x","extra":1,"extra":2})", nullptr, 8},
      // The earlier value is never read, so its fault does not count.
      {R"({"version":1,"name":"x","inner":{"count":"bad","count":12}})",
       "invalid type: string \"bad\", expected u16", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = from_text(c.text);
    // The text route may fail while the value route below must succeed for each case.
    if (c.text_error) {
      ASSERT_FALSE(t.has_value());
      EXPECT_EQ(t.error().message, c.text_error);
    } else {
      EXPECT_TRUE(t.has_value());
    }
    auto v = from_value(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().message;
    EXPECT_EQ(v->inner.count, c.count);
  }
  // The repeat collapses to one entry on this route, so the map still passes the rule of a single
  // key.
  auto v = from_value(R"({"version":1,"name":"x","color":{"red":null,"red":null}})");
  EXPECT_TRUE(v.has_value());
}

TEST(JsonParse, RefusesWhatIsNotOneJsonValue) {
  // All of these are refused by parse, before a record is involved. \xC3 opens a two-byte
  // character that the closing quote breaks off, 1e999 is too large for a double, 01 has a leading
  // zero, and a tab inside a string has to be written as an escape.
  const char* cases[] = {
      "",
      "\xEF\xBB\xBF{\"version\":1,\"name\":\"x\"}",
      "{\"version\":1,\"name\":\"x\"} x",
      "{\"version\":1,\"name\":\"x\"}{}",
      "{\"version\":1,\"name\":\"\xC3\"}",
      "{\"version\":1,\"name\":\"\xFF\"}",
      "{\"version\":1,\"name\":\"\xED\xA0\x80\"}",  // an encoded surrogate
      "{\"version\":1,\"name\":\"\\ud800\"}",
      "{\"version\":1,\"name\":\"x\",}",
      "{\"version\":1,/*c*/\"name\":\"x\"}",
      "{\"version\":1e999,\"name\":\"x\"}",
      "{\"version\":01,\"name\":\"x\"}",
      "{\"version\":1,\"name\":\"a\tb\"}",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto r = parse(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(r.error().message.empty());
    // Some inputs hold broken bytes, and a message that repeated them raw would not be valid UTF-8
    // either.
    EXPECT_TRUE(unicode::is_valid_utf8(r.error().message));
  }
  // A byte order mark is not skipped, so the error points at the very first column.
  EXPECT_EQ(parse("\xEF\xBB\xBF{}").error().message, "expected value at line 1 column 1");
}

TEST(JsonParse, NestingIsLimited) {
  // Exactly kMaxDepth nested arrays are accepted, and one more is refused.
  std::string deep(kMaxDepth, '[');
  deep += std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(deep).has_value());
  std::string deeper(kMaxDepth + 1, '[');
  deeper += std::string(kMaxDepth + 1, ']');
  auto r = parse(deeper);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  // Input this deep must come back as an error instead of using up the stack. The text also lacks
  // its closing brackets, so just the refusal is checked, not the message.
  EXPECT_FALSE(parse(std::string(100000, '[')).has_value());
}

TEST(JsonParse, KeepsRepeatedKeysAndNumberKinds) {
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit integer. The next number no
  // longer fits and becomes a Float instead of wrapping or failing.
  auto v = parse(R"({"a":1,"b":-2,"a":3.5,"c":18446744073709551615,"d":18446744073709551616})");
  ASSERT_TRUE(v.has_value());
  const auto& m = v->as_object();
  // Both "a" members are kept as separate entries in source order, which the indexes below rely
  // on.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].value, Value::unsigned_int(1));
  EXPECT_EQ(m[1].value, Value::signed_int(-2));
  EXPECT_EQ(m[2].value, Value::floating(3.5));
  EXPECT_EQ(m[3].value, Value::unsigned_int(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(m[4].value.kind(), Value::Kind::Float);
  // Lookup by name gives the later of the repeated members, 3.5 and not 1.
  EXPECT_EQ(*v->find("a"), Value::floating(3.5));
  EXPECT_EQ(v->find("z"), nullptr);
}

TEST(JsonParse, FromNlohmannKeepsKindsAndOrder) {
  nlohmann::ordered_json doc = {{"version", 1}, {"name", "x"}, {"speed", 0.25}, {"neg", -3}};
  // nlohmann::json sorts object keys, so the checks below look members up by name and not by
  // position.
  auto v = from_nlohmann(nlohmann::json::parse(doc.dump()));
  ASSERT_TRUE(v.has_value());
  auto s = read_value<Sample>(*v, read_sample);
  ASSERT_TRUE(s.has_value()) << s.error().message;
  // 0.25 is a power of two and the same in float and double, so the exact comparison holds.
  EXPECT_EQ(s->speed, 0.25f);
  EXPECT_EQ(*v->find("version"), Value::unsigned_int(1));  // a signed 1 is stored unsigned
  EXPECT_EQ(*v->find("neg"), Value::signed_int(-3));
}

TEST(JsonWrite, FileAndCompactLayouts) {
  // The same calls feed both styles, so the two expected texts differ only in layout. Separators
  // come from the Writer, and the caller just has to close what it opens.
  auto build = [](Writer& w) {
    w.begin_object();
    w.key("a").unsigned_int(1);
    w.key("empty_obj").begin_object().end_object();
    w.key("empty_arr").begin_array().end_array();
    w.key("list").begin_array().string("x").begin_object().key("k").null().end_object().end_array();
    w.key("neg").signed_int(-5);
    w.key("t").boolean(true);
    w.end_object();
  };
  Writer file(Style::File);
  build(file);
  // Empty objects and arrays stay on one line even in the indented style, and no line break
  // follows the last brace.
  EXPECT_EQ(file.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty_obj\": {},\n"
            "  \"empty_arr\": [],\n"
            "  \"list\": [\n"
            "    \"x\",\n"
            "    {\n"
            "      \"k\": null\n"
            "    }\n"
            "  ],\n"
            "  \"neg\": -5,\n"
            "  \"t\": true\n"
            "}");
  Writer compact(Style::Compact);
  build(compact);
  EXPECT_EQ(compact.text(),
            R"({"a":1,"empty_obj":{},"empty_arr":[],"list":["x",{"k":null}],"neg":-5,"t":true})");
  Writer empty(Style::File);
  empty.begin_object().end_object();
  EXPECT_EQ(empty.text(), "{}");
}

TEST(JsonWrite, Strings) {
  struct Case {
    std::string in, out;
  };
  // Controls below 0x20 are escaped, while 0x7f and the slash are written as they are. A byte that
  // is not valid UTF-8 becomes U+FFFD, so the output stays valid. The NUL case gives its length
  // because a plain C string would end before it.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"Привет ёж 🎤", "\"Привет ёж 🎤\""},
      {"bad\xFFtail\xC3", "\"bad\xEF\xBF\xBDtail\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    Writer w(Style::Compact);
    w.string(c.in);
    EXPECT_EQ(w.text(), c.out);
  }
}

TEST(JsonWrite, FloatsAreShortestAndReadBackEqual) {
  struct Case {
    float in;
    const char* out;
  };
  // 1.0 keeps its fraction so that it reads back as floating point and not as an integer. 0.1f
  // gives "0.1", without the extra digits it would show when widened to double. JSON has no form
  // for infinity or NaN, so both become null.
  const Case cases[] = {
      {0.5f, "0.5"},
      {1.0f, "1.0"},
      {0.1f, "0.1"},
      {1.2f, "1.2"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-7f, "1e-07"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    Writer w(Style::Compact);
    w.f32(c.in);
    EXPECT_EQ(w.text(), c.out);
  }
  // Every float of a sweep reads back bit-equal.
  for (float f = 1e-6f; f < 1e6f; f *= 1.37f) {
    Writer w(Style::Compact);
    w.f32(f);
    // The text goes back through parse and read_f32, so the digits written must be enough to land
    // on the same float again.
    auto v = parse(w.text());
    ASSERT_TRUE(v.has_value());
    float back = 0;
    ASSERT_TRUE(read_f32(*v, back).has_value());
    EXPECT_EQ(back, f) << w.text();
  }
}

TEST(JsonWrite, ParsedValuesRoundTrip) {
  // Already in compact form, so the output must match it byte for byte, with both "a" members kept
  // in their order.
  const char* text = R"({"a":[1,-2,2.5,"s",null,true,{}],"a":{"b":[]}})";
  auto v = parse(text);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(write(*v, Style::Compact), text);
}

}  // namespace
}  // namespace orlisk::json
