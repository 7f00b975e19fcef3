/*
 * Reads parsed JSON values into typed outputs and words the error for each way that can fail. A
 * record goes through read_record, which picks the object or the array form; that form then calls
 * each field's own read function, usually built from the scalar and enum readers here. The first
 * failure is passed up unchanged and ends the read, so fields read before it keep their new
 * values. Nothing is shared between calls: the caller passes the duplicate-key policy down, and it
 * must set the absent values before reading.
 */
#include "core/json_read.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/unicode.h"

namespace orlisk::json {
namespace {

// A double the way the messages show it: shortest round-trip digits, always
// with a decimal point or an exponent ("8.0", "1e20").
std::string format_float(double d) {
  // to_chars would write "nan" in lower case, and the ".0" rule below would turn "inf" into
  // "inf.0", so both are answered first.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, ec == std::errc() ? end : buf);
  // to_chars writes 1e20 as "1e+20"; dropping the plus gives "1e20". A negative exponent keeps its
  // sign.
  if (auto e = s.find("e+"); e != std::string::npos) s.erase(e + 1, 1);
  // A whole number such as 8 comes out of to_chars as "8" and becomes "8.0", which keeps it apart
  // from the integer 8 in a message.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// A string quoted and escaped as a debug view: quotes, backslashes and
// control characters escaped, everything else as is.
std::string quote_debug(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    // Steps by whole code points, so a multi-byte character is copied as one unit and never split.
    auto [cp, len] = unicode::decode_at(s, i);
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (cp < 0x20 || cp == 0x7F) {
          char buf[16];
          int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out.append(buf, static_cast<std::size_t>(n));
        } else {
          unicode::append_utf8(out, cp);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string backquoted(std::string_view s) {
  std::string out = "`";
  out += s;
  out += '`';
  return out;
}

// Shared body of the unsigned readers. A whole number that does not fit is a value fault, while a
// float is a type fault even when it is whole, so 8.0 is refused for u16.
template <class T>
Status read_unsigned(const Value& v, T& out, std::string_view type_name) {
  switch (v.kind()) {
    case Value::Kind::Unsigned:
      // The comparison runs in 64 bits before the cast. For u16, 70000 exceeds 65535 and fails
      // here instead of wrapping to 4464.
      if (v.as_unsigned() > std::numeric_limits<T>::max()) {
        return fail(invalid_value(v, type_name));
      }
      out = static_cast<T>(v.as_unsigned());
      return {};
    // Value::signed_int stores zero and above as Unsigned, so a Signed value is negative and out
    // of range for every T.
    case Value::Kind::Signed: return fail(invalid_value(v, type_name));
    default: return fail(invalid_type(v, type_name));
  }
}

// Index of the field named `key`, or fields.size().
std::size_t field_index(std::initializer_list<Field> fields, std::string_view key) {
  std::size_t i = 0;
  for (const Field& f : fields) {
    if (f.name == key) break;
    ++i;
  }
  return i;
}

// Reads members in document order, then looks for absent required fields. A bad value is therefore
// reported ahead of a missing field, whichever comes first in the field list.
Status read_object_form(const Value::Object& members, Duplicates dup,
                        std::initializer_list<Field> fields) {
  const std::size_t n = fields.size();
  // For KeepLast: the position of each known field's last occurrence.
  std::vector<std::size_t> last(n, members.size());
  if (dup == Duplicates::KeepLast) {
    // For {"a":1,"b":2,"a":3} this leaves last[a] at 2 and last[b] at 1. The loop below then skips
    // member 0 unread, so a superseded value of the wrong type causes no failure.
    for (std::size_t m = 0; m < members.size(); ++m) {
      std::size_t i = field_index(fields, members[m].key);
      if (i < n) last[i] = m;
    }
  }
  std::vector<bool> seen(n, false);
  for (std::size_t m = 0; m < members.size(); ++m) {
    std::size_t i = field_index(fields, members[m].key);
    if (i == n) continue;  // unknown keys are skipped
    if (dup == Duplicates::KeepLast && last[i] != m) continue;
    // Reached with seen set only under Refuse, since KeepLast lets a single position per field
    // through. The repeat fails before its value is read.
    if (seen[i]) return fail(duplicate_field(members[m].key));
    seen[i] = true;
    if (auto s = fields.begin()[i].read(members[m].value); !s) return s;
  }
  std::size_t i = 0;
  for (const Field& f : fields) {
    if (f.required && !seen[i]) return fail(missing_field(f.name));
    ++i;
  }
  return {};
}

// Matches items to fields by position, so the order of the field list is part of the accepted
// format: moving a field changes what existing arrays mean.
Status read_array_form(const Value::Array& items, std::string_view struct_name,
                       std::initializer_list<Field> fields) {
  std::size_t i = 0;
  for (const Field& f : fields) {
    if (i >= items.size()) {
      // The loop goes on past an absent optional field because a later field may still be required
      // and must fail.
      if (!f.required) {
        ++i;
        continue;
      }
      return fail(invalid_length(items.size(), "struct " + std::string(struct_name) + " with " +
                                                   std::to_string(fields.size()) +
                                                   " elements"));
    }
    if (auto s = f.read(items[i]); !s) return s;
    ++i;
  }
  // Checked only after every field has been read, so a bad element among the expected ones is
  // reported before the surplus length.
  if (items.size() > fields.size()) {
    return fail(invalid_length(items.size(), "fewer elements in array"));
  }
  return {};
}

}  // namespace

std::string describe_unexpected(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::Unsigned: return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Value::Kind::Signed: return "integer `" + std::to_string(v.as_signed()) + "`";
    case Value::Kind::Float: return "floating point `" + format_float(v.as_float()) + "`";
    case Value::Kind::String: return "string " + quote_debug(v.as_string());
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: break;
  }
  return "map";
}

Error invalid_type(const Value& v, std::string_view expected) {
  return Error("invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected));
}

Error invalid_value(const Value& v, std::string_view expected) {
  return Error("invalid value: " + describe_unexpected(v) + ", expected " +
               std::string(expected));
}

Error invalid_length(std::size_t len, std::string_view expected) {
  return Error("invalid length " + std::to_string(len) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view name) { return Error("missing field " + backquoted(name)); }

Error duplicate_field(std::string_view name) {
  return Error("duplicate field " + backquoted(name));
}

// The wording depends on how many names are allowed: none, one, two joined by "or", or a
// comma-separated list from three up.
Error unknown_variant(std::string_view name, std::span<const std::string_view> allowed) {
  std::string msg = "unknown variant " + backquoted(name) + ", ";
  if (allowed.empty()) {
    msg += "there are no variants";
  } else if (allowed.size() == 1) {
    msg += "expected " + backquoted(allowed[0]);
  } else if (allowed.size() == 2) {
    msg += "expected " + backquoted(allowed[0]) + " or " + backquoted(allowed[1]);
  } else {
    msg += "expected one of ";
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      if (i > 0) msg += ", ";
      msg += backquoted(allowed[i]);
    }
  }
  return Error(std::move(msg));
}

Status read_bool(const Value& v, bool& out) {
  if (v.kind() != Value::Kind::Bool) return fail(invalid_type(v, "a boolean"));
  out = v.as_bool();
  return {};
}

Status read_string(const Value& v, std::string& out) {
  if (v.kind() != Value::Kind::String) return fail(invalid_type(v, "a string"));
  out = v.as_string();
  return {};
}

Status read_u16(const Value& v, std::uint16_t& out) { return read_unsigned(v, out, "u16"); }
Status read_u32(const Value& v, std::uint32_t& out) { return read_unsigned(v, out, "u32"); }
Status read_u64(const Value& v, std::uint64_t& out) { return read_unsigned(v, out, "u64"); }

// Both integer kinds are accepted because non-negative numbers are stored as Unsigned. Those above
// 9223372036854775807 fail as a value fault before the cast could change their sign.
Status read_i64(const Value& v, std::int64_t& out) {
  switch (v.kind()) {
    case Value::Kind::Signed: out = v.as_signed(); return {};
    case Value::Kind::Unsigned:
      if (v.as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(invalid_value(v, "i64"));
      }
      out = static_cast<std::int64_t>(v.as_unsigned());
      return {};
    default: return fail(invalid_type(v, "i64"));
  }
}

// Integers are accepted as well as floats, so 1 and 1.0 read alike. Each integer kind is converted
// straight to float rather than by way of double, so it is rounded once.
Status read_f32(const Value& v, float& out) {
  switch (v.kind()) {
    case Value::Kind::Float: out = static_cast<float>(v.as_float()); return {};
    case Value::Kind::Unsigned: out = static_cast<float>(v.as_unsigned()); return {};
    case Value::Kind::Signed: out = static_cast<float>(v.as_signed()); return {};
    default: return fail(invalid_type(v, "f32"));
  }
}

// Finds the variant name, looks it up, then checks the payload. The result is a position in names,
// which read_enum casts to the enum, so the names must stand in enumerator order starting from 0.
// The output is written only on success.
Status read_enum_index(const Value& v, Duplicates dup, std::string_view enum_name,
                       std::span<const std::string_view> names, std::size_t& index) {
  const std::string* name = nullptr;
  if (v.kind() == Value::Kind::String) {
    name = &v.as_string();
  } else if (v.kind() == Value::Kind::Object) {
    // {"name": null}: the variant as a map of one member.
    const Value::Object& members = v.as_object();
    bool single = !members.empty();
    // Under KeepLast, {"ru":null,"ru":null} counts as one key. Under Refuse any second member
    // fails, as does an empty object under either policy.
    for (std::size_t m = 1; single && m < members.size(); ++m) {
      single = dup == Duplicates::KeepLast && members[m].key == members[0].key;
    }
    if (!single) return fail(invalid_value(v, "map with a single key"));
    // With repeated keys all names are equal here; the last member is the one whose payload is
    // checked below.
    name = &members.back().key;
  } else {
    return fail(invalid_type(v, "enum " + std::string(enum_name)));
  }
  std::size_t i = 0;
  while (i < names.size() && names[i] != *name) ++i;
  if (i == names.size()) return fail(unknown_variant(*name, names));
  // The name is checked before the payload, so {"xx":5} reports an unknown variant, while a known
  // name with 5 reports an invalid type.
  if (v.kind() == Value::Kind::Object && !v.as_object().back().value.is_null()) {
    return fail(invalid_type(v.as_object().back().value, "unit variant"));
  }
  index = i;
  return {};
}

// The policy is not needed for the array form, which has no keys. Nested records get theirs
// through the field's own read function.
Status read_record(const Value& v, Duplicates dup, std::string_view struct_name,
                   std::initializer_list<Field> fields) {
  switch (v.kind()) {
    case Value::Kind::Object: return read_object_form(v.as_object(), dup, fields);
    case Value::Kind::Array: return read_array_form(v.as_array(), struct_name, fields);
    default: return fail(invalid_type(v, "struct " + std::string(struct_name)));
  }
}

}  // namespace orlisk::json
