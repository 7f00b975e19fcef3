// A parsed JSON document as a small tree that keeps what the reading rules
// need and a generic DOM loses: every member of an object in document order,
// repeated keys included, and whether a number was written as a
// non-negative integer, a negative integer or a floating-point number.
//
// parse() is built on nlohmann-json's SAX parser. It takes one JSON value
// followed only by JSON white space, refuses a leading byte-order mark and
// ill-formed UTF-8, and refuses nesting deeper than kMaxDepth levels.
// Like the reader that config.json was first written for, a bare "-0" is a
// floating-point number.
//
// Thread rule: plain values and pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/error.h"

namespace orlisk::json {

inline constexpr std::size_t kMaxDepth = 128;
// The message of a value nested deeper than kMaxDepth.
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

struct Member;

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  static Value boolean(bool b);
  static Value unsigned_int(std::uint64_t u);
  // A negative number is Signed; zero and above are stored as Unsigned.
  static Value signed_int(std::int64_t i);
  static Value floating(double d);
  static Value string(std::string s);
  // Empty containers are separate overloads rather than default arguments:
  // a default argument is built where Member is still incomplete, which
  // clang rejects.
  static Value array();
  static Value array(Array items);
  static Value object();
  static Value object(Object members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Accessors; calling one for another kind is a programming error (throws
  // std::bad_variant_access).
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_float() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const;
  Object& as_object();

  // The value of the last member named `key` of an object; nullptr when
  // absent or when this is not an object.
  const Value* find(std::string_view key) const;

  bool operator==(const Value& other) const;

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data_;
};

struct Member {
  std::string key;
  Value value;

  bool operator==(const Member&) const = default;
};

// Parses one JSON text. Fails with the parser's message, such as
// "parse error at line 1, column 3: syntax error while parsing value - ...",
// "expected value at line 1 column 1" for a byte-order mark, or
// "recursion limit exceeded".
Result<Value> parse(std::string_view text);

// Converts a document already held by nlohmann-json (whose objects keep one
// value per key). Fails with "recursion limit exceeded" past kMaxDepth.
Result<Value> from_nlohmann(const nlohmann::json& doc);

}  // namespace orlisk::json
