/*
 * Converts the backup document to and from JSON. Writing walks the lists in order and hands each
 * element to its record writer; reading describes the six fields in a table and lets
 * json::read_record apply it. The writer's key order and the table's order must agree, since the
 * array form is read by position.
 */
#include "app/db/backup.h"

#include "app/db/record_json.h"

namespace orlisk {
namespace {

// The returned field runs its reader later, after this call has ended: dup and read are therefore
// captured by value, while out is a reference that must outlive the field.
template <class T, class Read>
json::Field list_field(std::string_view name, bool required, json::Duplicates dup,
                       std::vector<T>& out, Read read) {
  return {name, required, [&out, dup, read](const json::Value& x) {
            return json::read_list(x, out, [&](const json::Value& item, T& element) {
              return read(item, dup, element);
            });
          }};
}

}  // namespace

std::string backup_to_json(const BackupData& b) {
  json::Writer w(json::Style::Compact);
  w.begin_object();
  w.key("format_version").unsigned_int(b.format_version);
  w.key("device_id").string(b.device_id);
  w.key("snippets").begin_array();
  for (const Snippet& s : b.snippets) write_snippet(w, s);
  w.end_array();
  w.key("profiles").begin_array();
  for (const AppProfile& p : b.profiles) write_profile(w, p);
  w.end_array();
  w.key("history").begin_array();
  for (const HistoryEntry& e : b.history) write_history_entry(w, e);
  w.end_array();
  w.key("replacements").begin_array();
  for (const Replacement& r : b.replacements) write_replacement(w, r);
  w.end_array();
  w.end_object();
  return w.take();
}

Status read_backup(const json::Value& v, json::Duplicates dup, BackupData& out) {
  // Clears what the caller's object held, so an absent replacements key yields an empty list and
  // not old entries.
  out = BackupData{};
  return json::read_record(
      v, dup, "BackupData",
      {
          {"format_version", json::kRequired,
           [&](const json::Value& x) { return json::read_u32(x, out.format_version); }},
          {"device_id", json::kRequired,
           [&](const json::Value& x) { return json::read_string(x, out.device_id); }},
          list_field("snippets", json::kRequired, dup, out.snippets, read_snippet),
          list_field("profiles", json::kRequired, dup, out.profiles, read_profile),
          list_field("history", json::kRequired, dup, out.history, read_history_entry),
          list_field("replacements", json::kOptional, dup, out.replacements, read_replacement),
      });
}

Result<BackupData> backup_from_json(const json::Value& v) {
  return json::read_value<BackupData>(v, read_backup);
}

}  // namespace orlisk
