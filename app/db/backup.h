// The backup document: the user's snippets, profiles, recent history and
// dictionary, carried from one installation to another as one JSON value
// (the store neither writes it to a file nor reads one). Db::export_backup
// builds it and Db::import_backup merges one into a store (db.h).
//
// Written compact, keys in this order, every key always present:
//   {"format_version":1,"device_id":"…","snippets":[…],"profiles":[…],
//    "history":[…],"replacements":[…]}
// with the records' forms of record_json.h and core/profiles.h.
//
// Read from an object or from an array of the six values in that order:
// format_version (any u32, never checked), device_id, snippets, profiles and
// history are required; replacements may be absent (an empty list). Every
// element is read and checked, history too although it is never imported;
// any failure fails the whole document. A repeated key holds its later value.
//
// Thread rule: pure functions, safe from any thread. Uses no SQLite.
#pragma once

#include "app/db/records.h"
#include "core/json.h"
#include "core/profiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orlisk {

struct BackupData {
  std::uint32_t format_version = 1;
  std::string device_id;  // the exporting installation's identifier
  std::vector<Snippet> snippets;
  std::vector<AppProfile> profiles;
  std::vector<HistoryEntry> history;  // the 200 newest, newest first
  std::vector<Replacement> replacements;

  bool operator==(const BackupData&) const = default;
};

// The document's compact JSON text. Cannot fail.
std::string backup_to_json(const BackupData& backup);
// Record reader for json::read_value. Fails with the reading rules'
// message, such as "missing field `history`", "invalid length 7, expected
// fewer elements in array" or "invalid type: string \"x\", expected struct
// BackupData".
Status read_backup(const json::Value& v, json::Duplicates dup, BackupData& out);
// The document from an already-parsed value (the import command's argument).
Result<BackupData> backup_from_json(const json::Value& v);

}  // namespace orlisk
