// The JSON forms of the store's records (HistoryEntry, Snippet, Replacement;
// AppProfile's is in core/profiles.h).
//
// Written as compact objects with the keys in field order:
//   {"id":…,"text":…,"char_count":…,"source":…,"app_name":…|null,"created_at":…}
//   {"id":…,"name":…,"body":…,"updated_at":…}
//   {"id":…,"heard":…,"replacement":…,"is_demo":…,"updated_at":…}
// app_name is always written (null when absent); a list is a JSON array.
//
// Read from an object or from an array of the values in field order, with
// the rules of core/json_read.h. Required: every HistoryEntry field but
// app_name (absent or null = none), every Snippet field, and the
// Replacement's id, heard and replacement (is_demo false and updated_at 0
// when absent). Integers must be JSON integers within i64. Blank texts are
// accepted here; the operation that stores a record decides about them.
//
// Thread rule: pure functions, safe from any thread. Uses no SQLite, so the
// backup fuzz target can link it with the core library alone.
#pragma once

#include "app/db/records.h"
#include "core/json.h"

#include <span>
#include <string>
#include <vector>

namespace orlisk {

void write_history_entry(json::Writer& w, const HistoryEntry& e);
void write_snippet(json::Writer& w, const Snippet& s);
void write_replacement(json::Writer& w, const Replacement& r);

// Compact text of one record or a list. Cannot fail.
std::string history_to_json(std::span<const HistoryEntry> entries);
std::string snippet_to_json(const Snippet& s);
std::string snippets_to_json(std::span<const Snippet> snippets);
std::string replacement_to_json(const Replacement& r);
std::string replacements_to_json(std::span<const Replacement> replacements);

// Record readers for json::read_value and lists. Fail with the reading
// rules' message ("missing field `heard`", "invalid length 3, expected
// struct Snippet with 4 elements", "invalid type: ...").
Status read_history_entry(const json::Value& v, json::Duplicates dup, HistoryEntry& out);
Status read_snippet(const json::Value& v, json::Duplicates dup, Snippet& out);
Status read_replacement(const json::Value& v, json::Duplicates dup, Replacement& out);

// A list of dictionary entries from an already-parsed value (the dictionary
// import command). Fails with the first failing element's error, or
// "invalid type: ..., expected a sequence".
Result<std::vector<Replacement>> replacements_from_json(const json::Value& v);

}  // namespace orlisk
