// The records the store hands out: one finished dictation (HistoryEntry),
// one voice snippet (Snippet) and one dictionary entry (Replacement). Their
// JSON forms are in record_json.h; profiles (AppProfile) are core's.
//
// Identifiers the store makes are UUID version 7 texts; timestamps are Unix
// milliseconds from the store clock. Table-only columns (deleted,
// schema_version, the history's updated_at, the snippets' created_at) are
// not part of the records. Thread rule: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlisk {

struct HistoryEntry {
  std::string id;
  std::string text;         // as inserted, not trimmed
  std::int64_t char_count = 0;  // Unicode scalar values in text
  std::string source;       // "local" or "cloud"
  std::optional<std::string> app_name;  // foreground executable, when known
  std::int64_t created_at = 0;

  bool operator==(const HistoryEntry&) const = default;
};

struct Snippet {
  std::string id;
  std::string name;  // the spoken trigger
  std::string body;  // template; "{date}" and "{time}" filled at insertion
  std::int64_t updated_at = 0;

  bool operator==(const Snippet&) const = default;
};

struct Replacement {
  std::string id;
  std::string heard;        // the phrase as recognised
  std::string replacement;  // what is written in its place
  bool is_demo = false;     // one of the entries seeded into a new store
  std::int64_t updated_at = 0;

  bool operator==(const Replacement&) const = default;
};

}  // namespace orlisk
