/*
 * Pins the JSON form of history entries, snippets and replacements: the exact text written, the
 * shapes accepted on reading and the wording of failures. Input is parsed first and then handed to
 * a typed reader, which takes either an object keyed by field name or an array in field order.
 * Output and messages are compared whole, so a change of field order, spacing or wording breaks
 * these tests.
 */
#include "app/db/record_json.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

// Runs the reader on the root value of the text. A parse error is returned in the same Result, so
// it reaches the caller's message check. T appears only in the result and has to be named at the
// call, while the reader's type is deduced.
template <class T, class Read>
Result<T> read(std::string_view text, Read reader) {
  auto doc = json::parse(text);
  if (!doc) return fail(doc.error());
  return json::read_value<T>(*doc, reader);
}

TEST(RecordJson, WritesCompactObjectsInFieldOrder) {
  // 14 is the number of code points in the text: each quote and the line break count once, though
  // JSON writes them as two characters.
  const HistoryEntry with_app{"h1", "Привет, \"мир\"\n", 14, "local", "Telegram.exe", 1700};
  const HistoryEntry without_app{"h2", "x", 1, "cloud", std::nullopt, -5};
  // No spaces are written, Cyrillic stays as it is, and quotes and line breaks are escaped. A
  // missing application name is written as null, so every entry has the same keys.
  EXPECT_EQ(history_to_json(std::vector{with_app, without_app}),
            R"([{"id":"h1","text":"Привет, \"мир\"\n","char_count":14,"source":"local",)"
            R"("app_name":"Telegram.exe","created_at":1700},)"
            R"({"id":"h2","text":"x","char_count":1,"source":"cloud","app_name":null,)"
            R"("created_at":-5}])");
  EXPECT_EQ(snippet_to_json({"s1", "addr", "ул. {date}", 9}),
            R"({"id":"s1","name":"addr","body":"ул. {date}","updated_at":9})");
  EXPECT_EQ(replacement_to_json({"r1", "гитхаб", "GitHub", true, 3}),
            R"({"id":"r1","heard":"гитхаб","replacement":"GitHub","is_demo":true,"updated_at":3})");
  EXPECT_EQ(snippets_to_json({}), "[]");
  EXPECT_EQ(replacements_to_json({}), "[]");
}

TEST(RecordJson, ReadsObjectsAndArraysWithDefaults) {
  struct Case {
    const char* text;
    Replacement want;
  };
  // is_demo and updated_at may be missing and become false and 0, so an array may stop after three
  // elements. Unknown keys such as "deleted" are skipped, the last of two equal keys wins ("x"
  // then "h" reads as "h"), and blank or empty strings are kept.
  const Case cases[] = {
      {R"({"id":"a","heard":"h","replacement":"r"})", {"a", "h", "r", false, 0}},
      {R"(["a","h","r"])", {"a", "h", "r", false, 0}},
      {R"(["a","h","r",true])", {"a", "h", "r", true, 0}},
      {R"({"updated_at":-5,"deleted":1,"id":"a","heard":"h","replacement":"r","is_demo":true})",
       {"a", "h", "r", true, -5}},
      {R"({"id":"a","heard":"x","heard":"h","replacement":"r"})", {"a", "h", "r", false, 0}},
      {R"({"id":" ","heard":"","replacement":""})", {" ", "", "", false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<Replacement>(c.text, read_replacement);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, c.want);
  }
  // An application name may be left out of an object or be null; both read as no value. In an
  // array its place has to be filled, here with null.
  for (const char* text : {R"({"id":"h","text":"t","char_count":1,"source":"local",)"
                           R"("created_at":2})",
                           R"({"id":"h","text":"t","char_count":1,"source":"local",)"
                           R"("app_name":null,"created_at":2})",
                           R"(["h","t",1,"local",null,2])"}) {
    SCOPED_TRACE(text);
    auto e = read<HistoryEntry>(text, read_history_entry);
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_EQ(*e, (HistoryEntry{"h", "t", 1, "local", std::nullopt, 2}));
  }
}

TEST(RecordJson, ReadFailuresNameTheirCause) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  // No snippet field has a default, so updated_at is required here although a replacement can omit
  // it. Numbers are not converted: 1.0 is refused as an integer, and 9223372036854775808 is one
  // above the largest 64-bit signed value. Arrays that are too short and too long get different
  // messages.
  const Case snippets[] = {
      {"no updated_at", R"({"id":"a","name":"n","body":"b"})", "missing field `updated_at`"},
      {"short array", R"(["a","n","b"])", "invalid length 3, expected struct Snippet with 4 elements"},
      {"long array", R"(["a","n","b",1,2])", "invalid length 5, expected fewer elements in array"},
      {"a string", R"("a")", "invalid type: string \"a\", expected struct Snippet"},
      {"fraction", R"(["a","n","b",1.0])", "invalid type: floating point `1.0`, expected i64"},
      {"above i64", R"(["a","n","b",9223372036854775808])",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"number as name", R"(["a",5,"b",1])", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : snippets) {
    SCOPED_TRACE(c.what);
    auto r = read<Snippet>(c.text, read_snippet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
  // The third element has no default, so two are too few; the message still names all 5 fields,
  // not the 3 that would do. A 1 is not taken for true, and null is not taken for an empty string.
  const Case replacements[] = {
      {"no heard", R"({"id":"a","replacement":"r"})", "missing field `heard`"},
      {"fourth not a boolean", R"(["a","h","r",1])", "invalid type: integer `1`, expected a boolean"},
      {"too short", R"(["a","h"])", "invalid length 2, expected struct Replacement with 5 elements"},
      {"null id", R"({"id":null,"heard":"h","replacement":"r"})",
       "invalid type: null, expected a string"},
  };
  for (const Case& c : replacements) {
    SCOPED_TRACE(c.what);
    auto r = read<Replacement>(c.text, read_replacement);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
  // Without the application name the 2 lands in its place, so the complaint is about a string.
  // Once null fills that place, the array is one element short and created_at is what is missing.
  auto history = read<HistoryEntry>(R"(["h","t",1,"local",2])", read_history_entry);
  ASSERT_FALSE(history);
  EXPECT_EQ(history.error().message, "invalid type: integer `2`, expected a string");
  history = read<HistoryEntry>(R"(["h","t",1,"local",null])", read_history_entry);
  ASSERT_FALSE(history);
  EXPECT_EQ(history.error().message,
            "invalid length 5, expected struct HistoryEntry with 6 elements");
}

TEST(RecordJson, ListFailsAsAWhole) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads
    std::size_t size;
  };
  // Object and array forms may be mixed within one list. One unreadable element fails the list
  // even when earlier ones were fine, and a lone object is not taken as a list of one.
  const Case cases[] = {
      {R"([{"id":"a","heard":"h","replacement":"r"},["b","h2","r2"]])", "", 2},
      {R"([])", "", 0},
      {R"([{"id":"a","heard":"h","replacement":"r"},"b"])",
       "invalid type: string \"b\", expected struct Replacement", 0},
      {R"({"id":"a","heard":"h","replacement":"r"})", "invalid type: map, expected a sequence", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = json::parse(c.text);
    // Every case is valid JSON, so a failure below comes from reading the records and not from the
    // parser.
    ASSERT_TRUE(doc);
    auto list = replacements_from_json(*doc);
    // Looks at the first character: an empty string marks a case that has to read, and only then
    // is the size compared.
    if (*c.error) {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().message, c.error);
    } else {
      ASSERT_TRUE(list) << list.error().message;
      EXPECT_EQ(list->size(), c.size);
    }
  }
}

}  // namespace
}  // namespace orlisk
