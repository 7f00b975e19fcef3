/*
 * Converts the store's records to JSON text and back. Each write function puts one object into a
 * writer supplied by the caller, so the same code serves a single record and, through
 * list_to_json, an array. Each read function gives json::read_record a table of fields whose
 * callbacks store directly into the caller's record. Writers and field tables name the same keys
 * in the same order, and have to be changed together. Nothing is kept between calls.
 */
#include "app/db/record_json.h"

namespace orlisk {
namespace {

// The callback holds a reference to out, so the field must not outlive the record it fills. The
// readers below build their tables inside the read_record call, where the record is still alive.
json::Field text_field(std::string_view name, bool required, std::string& out) {
  return {name, required, [&out](const json::Value& x) { return json::read_string(x, out); }};
}
json::Field i64_field(std::string_view name, bool required, std::int64_t& out) {
  return {name, required, [&out](const json::Value& x) { return json::read_i64(x, out); }};
}

// Write is called as write(writer, item) and must emit exactly one JSON value for each item. An
// empty span gives [].
template <class T, class Write>
std::string list_to_json(std::span<const T> items, Write write) {
  json::Writer w(json::Style::Compact);
  w.begin_array();
  for (const T& item : items) write(w, item);
  w.end_array();
  return w.take();
}

}  // namespace

void write_history_entry(json::Writer& w, const HistoryEntry& e) {
  w.begin_object();
  w.key("id").string(e.id);
  w.key("text").string(e.text);
  w.key("char_count").signed_int(e.char_count);
  w.key("source").string(e.source);
  // The key is written before the choice, so both branches must supply a value; without the null
  // the key would have none.
  w.key("app_name");
  if (e.app_name) w.string(*e.app_name);
  else w.null();
  w.key("created_at").signed_int(e.created_at);
  w.end_object();
}

void write_snippet(json::Writer& w, const Snippet& s) {
  w.begin_object();
  w.key("id").string(s.id);
  w.key("name").string(s.name);
  w.key("body").string(s.body);
  w.key("updated_at").signed_int(s.updated_at);
  w.end_object();
}

void write_replacement(json::Writer& w, const Replacement& r) {
  w.begin_object();
  w.key("id").string(r.id);
  w.key("heard").string(r.heard);
  w.key("replacement").string(r.replacement);
  w.key("is_demo").boolean(r.is_demo);
  w.key("updated_at").signed_int(r.updated_at);
  w.end_object();
}

std::string history_to_json(std::span<const HistoryEntry> entries) {
  return list_to_json(entries, write_history_entry);
}

// Uses the same writer function as the list form, so a snippet has the same text alone as inside
// an array.
std::string snippet_to_json(const Snippet& s) {
  json::Writer w(json::Style::Compact);
  write_snippet(w, s);
  return w.take();
}

std::string snippets_to_json(std::span<const Snippet> snippets) {
  return list_to_json(snippets, write_snippet);
}

std::string replacement_to_json(const Replacement& r) {
  json::Writer w(json::Style::Compact);
  write_replacement(w, r);
  return w.take();
}

std::string replacements_to_json(std::span<const Replacement> replacements) {
  return list_to_json(replacements, write_replacement);
}

// Clearing out first keeps an absent app_name from showing the value of an earlier read into the
// same object. As the callbacks write straight into out, a failed read can leave it partly filled;
// use it only on success.
Status read_history_entry(const json::Value& v, json::Duplicates dup, HistoryEntry& out) {
  out = HistoryEntry{};
  return json::read_record(
      v, dup, "HistoryEntry",
      {
          text_field("id", json::kRequired, out.id),
          text_field("text", json::kRequired, out.text),
          i64_field("char_count", json::kRequired, out.char_count),
          text_field("source", json::kRequired, out.source),
          {"app_name", json::kOptional,
           [&](const json::Value& x) {
             return json::read_optional(x, out.app_name, json::read_string);
           }},
          i64_field("created_at", json::kRequired, out.created_at),
      });
}

Status read_snippet(const json::Value& v, json::Duplicates dup, Snippet& out) {
  out = Snippet{};
  return json::read_record(v, dup, "Snippet",
                           {
                               text_field("id", json::kRequired, out.id),
                               text_field("name", json::kRequired, out.name),
                               text_field("body", json::kRequired, out.body),
                               i64_field("updated_at", json::kRequired, out.updated_at),
                           });
}

// The reset supplies the defaults of the optional fields: {"id":"a","heard":"b","replacement":"c"}
// leaves is_demo false and updated_at 0.
Status read_replacement(const json::Value& v, json::Duplicates dup, Replacement& out) {
  out = Replacement{};
  return json::read_record(
      v, dup, "Replacement",
      {
          text_field("id", json::kRequired, out.id),
          text_field("heard", json::kRequired, out.heard),
          text_field("replacement", json::kRequired, out.replacement),
          {"is_demo", json::kOptional,
           [&](const json::Value& x) { return json::read_bool(x, out.is_demo); }},
          i64_field("updated_at", json::kOptional, out.updated_at),
      });
}

// KeepLast applies to keys repeated within one element: the later value counts. It does not merge
// elements, so two entries with the same id both stay in the vector. On an error the elements read
// so far are dropped with the local vector.
Result<std::vector<Replacement>> replacements_from_json(const json::Value& v) {
  std::vector<Replacement> out;
  Status s = json::read_list(v, out, [](const json::Value& item, Replacement& r) {
    return read_replacement(item, json::Duplicates::KeepLast, r);
  });
  if (!s) return fail(std::move(s).error());
  return out;
}

}  // namespace orlisk
