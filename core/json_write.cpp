/*
 * Builds JSON text by appending to one string, driven by calls on Writer or by a whole parsed
 * Value. Keys and values pass through before_value, which picks the comma and line break from two
 * pieces of state: filled_, a stack with one flag per open container, and after_key_, set between
 * a key and its value. value walks a Value tree by recursion over the same public calls, so write
 * gives the layout that hand-made calls would give.
 */
#include "core/json_write.h"

#include <charconv>
#include <cmath>

#include "core/unicode.h"

namespace orlisk::json {
namespace {

template <class F>
void append_float(std::string& out, F f) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // 64 bytes hold any finite value.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  std::string_view digits(buf, ec == std::errc() ? end : buf);
  out += digits;
  // 5 becomes 5.0, while 1e+30 already shows that it is a float. The text inf would become inf.0,
  // so f32 and f64 turn non-finite values away first.
  if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      auto [cp, len] = unicode::decode_at(s, i);
      // Length 1 marks an ill-formed byte. A genuine U+FFFD in the input is three bytes long and
      // is copied below like any other character.
      if (cp == 0xFFFD && len == 1) {
        unicode::append_utf8(out, cp);
      } else {
        out.append(s.substr(i, len));
      }
      i += len;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

Writer::Writer(Style style) : style_(style) {
  // config.json is a few hundred bytes; start with room for the usual case.
  out_.reserve(128);
}

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(filled_.size() * 2, ' ');
}

// Must run exactly once per key or value. A value after a key gets neither comma nor line break,
// because its key has already taken the member's place in filled_.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (filled_.empty()) return;  // the top-level value
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
  if (style_ == Style::File) newline_indent();
}

void Writer::open(char bracket) {
  // This comes before the push because the comma and line break belong to the enclosing container.
  before_value();
  out_ += bracket;
  filled_.push_back(false);
}

// Needs an open container. Popping before the line break puts the bracket at the outer level:
// closing at depth 2 indents by two spaces.
void Writer::close(char bracket) {
  bool filled = filled_.back();
  filled_.pop_back();
  if (filled && style_ == Style::File) newline_indent();
  out_ += bracket;
}

Writer& Writer::begin_object() {
  open('{');
  return *this;
}
Writer& Writer::end_object() {
  close('}');
  return *this;
}
Writer& Writer::begin_array() {
  open('[');
  return *this;
}
Writer& Writer::end_array() {
  close(']');
  return *this;
}

Writer& Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  out_ += style_ == Style::File ? ": " : ":";
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::unsigned_int(std::uint64_t u) {
  before_value();
  out_ += std::to_string(u);
  return *this;
}

Writer& Writer::signed_int(std::int64_t i) {
  before_value();
  out_ += std::to_string(i);
  return *this;
}

Writer& Writer::f32(float f) {
  // null calls before_value itself, so the test has to come first; a second call would write a
  // stray comma.
  if (!std::isfinite(f)) return null();
  before_value();
  // Passing the float unwidened keeps it short: 0.1f prints as 0.1, but as a double it would print
  // as 0.10000000149011612.
  append_float(out_, f);
  return *this;
}

Writer& Writer::f64(double d) {
  if (!std::isfinite(d)) return null();
  before_value();
  append_float(out_, d);
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return null();
    case Value::Kind::Bool: return boolean(v.as_bool());
    case Value::Kind::Unsigned: return unsigned_int(v.as_unsigned());
    case Value::Kind::Signed: return signed_int(v.as_signed());
    case Value::Kind::Float: return f64(v.as_float());
    case Value::Kind::String: return string(v.as_string());
    case Value::Kind::Array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      return end_array();
    case Value::Kind::Object: break;
  }
  begin_object();
  for (const Member& m : v.as_object()) key(m.key).value(m.value);
  return end_object();
}

std::string write(const Value& v, Style style) {
  Writer w(style);
  w.value(v);
  return w.take();
}

}  // namespace orlisk::json
