// Strict readers that turn a json::Value into records, with the reading
// rules every record of this program shares:
//
// - A record is a JSON object, or a JSON array of its member values in field
//   order. In the array form a missing trailing value takes its absent value,
//   a missing required one fails with "invalid length 0, expected struct
//   HotkeyBinding with 3 elements", and a surplus with "invalid length 19,
//   expected fewer elements in array".
// - Keys match exactly; keys the record does not know are skipped with their
//   values. A missing required key fails with "missing field `k`".
// - Repeated keys: a document read from text (config.json) fails with
//   "duplicate field `k`" (Duplicates::Refuse); an already-parsed value
//   (command arguments, the backup document) keeps the later value
//   (Duplicates::KeepLast). Repeated unknown keys never fail.
// - Type faults: "invalid type: <unexpected>, expected <what>", where
//   <unexpected> is null, boolean `true`, integer `5`, floating point `8.5`,
//   string "x", sequence or map, and <what> is "a boolean", "a string",
//   "u16", "struct SttConfig", "a sequence", "enum UiLanguage"...
// - Ranges: "invalid value: integer `70000`, expected u16".
// - Enumerations: the wire name as a string, or {"name": null}; otherwise
//   "unknown variant `Ru`, expected `ru` or `en`" (or "expected one of `a`,
//   `b`, `c`" for more names).
//
// A record reader first sets its output to the record's absent values, then
// lists its fields in order; each field's lambda reads one value:
//
//   Status read_binding(const Value& v, Duplicates dup, HotkeyBinding& out) {
//     out = HotkeyBinding{};
//     return read_record(v, dup, "HotkeyBinding", {
//       {"modifiers", kRequired, [&](const Value& x) {
//          return read_list(x, out.modifiers, [&](const Value& e, HotkeyModifier& m) {
//            return read_enum(e, dup, "HotkeyModifier", kHotkeyModifierNames, m); }); }},
//       {"key", kOptional, [&](const Value& x) { return read_optional(x, out.key, read_string); }},
//     });
//   }
//   Result<HotkeyBinding> b = read_text<HotkeyBinding>(text, read_binding);
//
// Every failure is an Error whose message is the text above.
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json_value.h"

namespace orlisk::json {

// What a repeated key in one object means.
enum class Duplicates : std::uint8_t {
  Refuse,    // read from text: "duplicate field `k`"
  KeepLast,  // read from an already-parsed value: the later value holds
};

// ---- message builders (the reading rules' texts) ----

// "null", "boolean `true`", "integer `5`", "floating point `8.5`",
// "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& v);
Error invalid_type(const Value& v, std::string_view expected);
Error invalid_value(const Value& v, std::string_view expected);
Error invalid_length(std::size_t len, std::string_view expected);
Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
Error unknown_variant(std::string_view name, std::span<const std::string_view> allowed);

// ---- plain values; each fails with invalid type/value ----

Status read_bool(const Value& v, bool& out);
Status read_string(const Value& v, std::string& out);
Status read_u16(const Value& v, std::uint16_t& out);
Status read_u32(const Value& v, std::uint32_t& out);
Status read_u64(const Value& v, std::uint64_t& out);
Status read_i64(const Value& v, std::int64_t& out);
// Any JSON number, rounded to the nearest f32 (large values become infinite).
Status read_f32(const Value& v, float& out);

// null reads as none; anything else goes to `read`.
template <class T, class Read>
Status read_optional(const Value& v, std::optional<T>& out, Read&& read) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T item{};
  if (auto s = read(v, item); !s) return s;
  out = std::move(item);
  return {};
}

// A JSON array, each element read by `read`; else "expected a sequence".
template <class T, class Read>
Status read_list(const Value& v, std::vector<T>& out, Read&& read) {
  if (v.kind() != Value::Kind::Array) return fail(invalid_type(v, "a sequence"));
  out.clear();
  out.reserve(v.as_array().size());
  for (const Value& item : v.as_array()) {
    T element{};
    if (auto s = read(item, element); !s) return s;
    out.push_back(std::move(element));
  }
  return {};
}

// The index of the wire name in `names`; `enum_name` names the type in type
// errors ("enum UiLanguage").
Status read_enum_index(const Value& v, Duplicates dup, std::string_view enum_name,
                       std::span<const std::string_view> names, std::size_t& index);

template <class E, std::size_t N>
Status read_enum(const Value& v, Duplicates dup, std::string_view enum_name,
                 const std::array<std::string_view, N>& names, E& out) {
  std::size_t index = 0;
  if (auto s = read_enum_index(v, dup, enum_name, names, index); !s) return s;
  out = static_cast<E>(index);
  return {};
}

// ---- records ----

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

struct Field {
  std::string_view name;
  bool required;
  // Reads the member's value into the record; null handling is its own.
  std::function<Status(const Value&)> read;
};

// Reads an object or array form as the header describes. `struct_name` is
// the bare name ("AppConfig"). Fields that are absent keep what the caller
// put in the output beforehand.
Status read_record(const Value& v, Duplicates dup, std::string_view struct_name,
                   std::initializer_list<Field> fields);

// Parses `text` and reads it with duplicates refused.
template <class T, class Read>
Result<T> read_text(std::string_view text, Read&& read) {
  auto doc = parse(text);
  if (!doc) return fail(std::move(doc).error());
  T out{};
  if (auto s = read(*doc, Duplicates::Refuse, out); !s) return fail(std::move(s).error());
  return out;
}

// Reads an already-parsed value, the later of repeated keys holding.
template <class T, class Read>
Result<T> read_value(const Value& v, Read&& read) {
  T out{};
  if (auto s = read(v, Duplicates::KeepLast, out); !s) return fail(std::move(s).error());
  return out;
}

}  // namespace orlisk::json
