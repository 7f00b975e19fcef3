// A JSON writer with two layouts, byte for byte:
//
// - Style::Compact: no white space at all (command replies, the backup).
// - Style::File: config.json's layout. One member or element per line, each
//   level indented by two more spaces; a member line ends with a comma unless
//   it is the last; the closing bracket stands alone at the indentation of
//   the line that opened it; an empty object or array is "{}" or "[]"; key
//   and value are separated by ": "; no line break after the last bracket.
//
// Strings escape quote, backslash and control characters (\b \f \n \r \t,
// others as \u00XX) and write every other character as UTF-8; ill-formed
// UTF-8 bytes are written as U+FFFD. f32/f64 values are written in the
// shortest form that reads back as the same value (std::to_chars), with ".0"
// added to whole numbers; a value that is not finite is written as null.
//
//   Writer w(Style::File);
//   w.begin_object();
//   w.key("modifiers").begin_array().string("ctrl").string("meta").end_array();
//   w.key("toggle_enabled").boolean(true);
//   w.end_object();
//   std::string text = w.take();
//   // {\n  "modifiers": [\n    "ctrl",\n    "meta"\n  ],\n  "toggle_enabled": true\n}
//
// Calls must form one well-nested value (a key only inside an object, then
// exactly one value); the writer does not check. Thread rule: one owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace orlisk::json {

enum class Style : std::uint8_t { Compact, File };

class Writer {
 public:
  explicit Writer(Style style);

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& null();
  Writer& boolean(bool b);
  Writer& unsigned_int(std::uint64_t u);
  Writer& signed_int(std::int64_t i);
  Writer& f32(float f);
  Writer& f64(double d);
  Writer& string(std::string_view s);
  // A whole parsed value, members in their stored order.
  Writer& value(const Value& v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent();

  Style style_;
  std::string out_;
  // One entry per open container: whether it holds a member yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

// Appends `s` as a JSON string literal.
void append_quoted(std::string& out, std::string_view s);

// A whole parsed value as text.
std::string write(const Value& v, Style style);

}  // namespace orlisk::json
