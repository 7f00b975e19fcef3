// The JSON layer: one include for the three parts.
//
// - core/json_value.h: json::Value, a parsed document that keeps repeated
//   keys in order and tells integers from floats; json::parse(text) on
//   nlohmann-json's SAX parser (refuses a byte-order mark, ill-formed UTF-8
//   and nesting past 128 levels); json::from_nlohmann for documents that are
//   already nlohmann::json values.
// - core/json_read.h: the record readers' building blocks and the exact
//   messages of the reading rules ("missing field `k`", "duplicate field
//   `k`", "invalid type: ...", "invalid value: ...", "invalid length ...",
//   "unknown variant ..."), read_text (config.json: duplicates fail) and
//   read_value (command arguments, backup: the later key holds).
// - core/json_write.h: json::Writer, compact and file (2-space) layouts.
//
// A record with one required and one optional member, read and written:
//
//   struct Pair { std::string name; std::optional<float> speed; };
//
//   Status read_pair(const json::Value& v, json::Duplicates dup, Pair& out) {
//     out = Pair{};  // the absent values
//     return json::read_record(v, dup, "Pair", {
//         {"name", json::kRequired,
//          [&](const json::Value& x) { return json::read_string(x, out.name); }},
//         {"speed", json::kOptional,
//          [&](const json::Value& x) {
//            return json::read_optional(x, out.speed, json::read_f32); }},
//     });
//   }
//   void write_pair(json::Writer& w, const Pair& p) {
//     w.begin_object();
//     w.key("name").string(p.name);
//     if (p.speed) w.key("speed").f32(*p.speed);  // optional: left out when unset
//     w.end_object();
//   }
//
//   // From text: {"name":"a","name":"b"} fails with "duplicate field `name`".
//   Result<Pair> p = json::read_text<Pair>(R"({"name":"a","speed":0.5})", read_pair);
//   // From an already-parsed value (e.g. a command's argument):
//   Result<Pair> q = json::read_value<Pair>(*args.find("pair"), read_pair);
//   // ["a"] reads too; [] fails with "invalid length 0, expected struct Pair
//   // with 2 elements"; {"speed":1} with "missing field `name`".
//   json::Writer w(json::Style::Compact);
//   write_pair(w, *p);  // {"name":"a","speed":0.5}
//
// Thread rule: plain values and pure functions, safe from any thread.
#pragma once

#include "core/json_read.h"
#include "core/json_value.h"
#include "core/json_write.h"
