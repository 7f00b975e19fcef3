// Statement-level pieces the store's operations share. Every function here
// expects the caller to hold the Db mutex for conn. Internal to app/db.
// Thread rule: the thread that holds the Db mutex.
#pragma once

#include "app/db/records.h"
#include "app/db/statement.h"
#include "app/db/store_clock.h"
#include "core/error.h"
#include "core/profiles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace orlisk::db_detail {

// The store's own messages, each put in front of the cause beneath it.
inline constexpr const char* kDataDirFailed = "failed to create data dir";
inline constexpr const char* kFileOpenFailed = "failed to open sqlite database";
inline constexpr const char* kMemoryOpenFailed = "failed to open in-memory sqlite";
inline constexpr const char* kNulInPath = "path contains a NUL byte";
inline constexpr const char* kListHistoryFailed = "failed to list history";
inline constexpr const char* kListReplacementsFailed = "failed to list replacements";
inline constexpr const char* kListSnippetsFailed = "failed to list snippets";
inline constexpr const char* kReadProfilesFailed = "failed to read profiles";

// Reads every remaining row of a prepared statement with read_row. Fails
// with row_failure over the cause when a row cannot be stepped to or read;
// no partial list is returned.
template <class T, class ReadRow>
Result<std::vector<T>> read_rows(Statement& stmt, ReadRow read_row, const char* row_failure) {
  std::vector<T> out;
  for (;;) {
    Result<bool> row = stmt.step();
    if (!row) return fail(with_context(std::move(row).error(), row_failure));
    if (!*row) return out;
    Result<T> item = read_row(stmt);
    if (!item) return fail(with_context(std::move(item).error(), row_failure));
    out.push_back(std::move(*item));
  }
}

// Runs a parameterless listing. Fails with SQLite's error when the
// statement cannot be prepared, else as read_rows.
template <class T, class ReadRow>
Result<std::vector<T>> list_rows(sqlite3* conn, const char* sql, ReadRow read_row,
                                 const char* row_failure) {
  Result<Statement> stmt = Statement::prepare(conn, sql);
  if (!stmt) return fail(std::move(stmt).error());
  return read_rows<T>(*stmt, read_row, row_failure);
}

// Runs a lookup by one text parameter and reads its first row, if any.
// Fails with SQLite's error or the row's error, without a message of its own.
template <class T, class ReadRow>
Result<std::optional<T>> find_one(sqlite3* conn, const char* sql, std::string_view key,
                                  ReadRow read_row) {
  Result<Statement> stmt = Statement::prepare(conn, sql);
  if (!stmt) return fail(std::move(stmt).error());
  if (Status s = stmt->bind_text(1, key); !s) return fail(std::move(s).error());
  Result<bool> row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (!*row) return std::nullopt;
  Result<T> item = read_row(*stmt);
  if (!item) return fail(std::move(item).error());
  return std::move(*item);
}

// Runs "UPDATE ... SET deleted = 1, updated_at = ?1 WHERE id = ?2 ...".
// Fails with SQLite's error.
Status soft_delete(sqlite3* conn, const char* sql, std::int64_t now, std::string_view id);

// The replacement upsert (revives a deleted row of that id). Returns the
// stored entry; fails with SQLite's error.
Result<Replacement> upsert_replacement_sql(sqlite3* conn, std::string id, std::string_view heard,
                                           std::string_view replacement, bool is_demo,
                                           std::int64_t now);

// The profile upsert. Fails with SQLite's error.
Status upsert_profile_sql(sqlite3* conn, const AppProfile& profile, std::int64_t now);

// The snippet upsert by name (Db::upsert_snippet). Fails with SQLite's error.
Result<Snippet> upsert_snippet_sql(sqlite3* conn, std::string_view name, std::string_view body,
                                   std::int64_t now);

// Upserts dictionary entries in order (a blank id gets a new one), each
// stamped by clock. Stops at the first failure and returns it.
Status import_replacements_sql(sqlite3* conn, StoreClock& clock,
                               const std::vector<Replacement>& items);

// Runs body inside BEGIN IMMEDIATE ... COMMIT; a failing body, or a failing
// commit, rolls everything back and returns that failure.
Status in_transaction(sqlite3* conn, const std::function<Status()>& body);

}  // namespace orlisk::db_detail
