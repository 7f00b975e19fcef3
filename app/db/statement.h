// Thin RAII layer over one SQLite prepared statement, used only inside the
// store (include it from app/db/*.cpp, never from other modules).
//
// Errors carry SQLite's extended result code as their kind and SQLite's own
// message as their text, read right after the failing call while the caller
// still holds the store's mutex, so no other statement can overwrite it.
// Column readers check the storage class (and UTF-8 for text), as every row
// the store reads must hold exactly what its schema says. A RowReader reads
// one row's columns in order and keeps the first failure:
//
//   RowReader r(row);
//   Snippet s{r.text(0), r.text(1), r.text(2), r.integer(3)};
//   return r.result(std::move(s));   // or the first failed column's error
//
// Thread rule: a Statement belongs to the thread that holds the Db mutex for
// the connection it was prepared on.
#pragma once

#include "core/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orlisk::db_detail {

// SQLite's current error on the connection: kind = extended result code,
// message = SQLite's message.
Error sqlite_error(sqlite3* conn);
// An error of the given result code with SQLite's text for that code.
Error sqlite_error_code(int code);

// Runs fixed SQL text without parameters (one or more statements). Fails
// with SQLite's error.
Status exec(sqlite3* conn, const char* sql);

class Statement {
 public:
  // Prepares fixed SQL text. Fails with SQLite's error.
  static Result<Statement> prepare(sqlite3* conn, const char* sql);

  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;
  ~Statement() = default;

  // Bind parameter ?index (from 1). Text must be valid UTF-8: the store
  // never writes text it could not read back. Fail with SQLite's error, or
  // SQLITE_MISMATCH for invalid UTF-8.
  Status bind_text(int index, std::string_view value);
  Status bind_opt_text(int index, const std::optional<std::string>& value);
  Status bind_int(int index, std::int64_t value);
  Status bind_bool(int index, bool value);
  Status bind_opt_bool(int index, std::optional<bool> value);

  // Runs one step: true when a row is ready, false when done. Fails with
  // SQLite's error.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Status run();

  // Column readers for the current row (index from 0). Fail with
  // SQLITE_MISMATCH naming the column when the storage class is not the
  // expected one or the text is not valid UTF-8.
  Result<std::string> text(int col) const;
  Result<std::optional<std::string>> opt_text(int col) const;
  Result<std::int64_t> integer(int col) const;
  Result<std::optional<std::int64_t>> opt_integer(int col) const;
  // Any non-zero INTEGER is true.
  Result<bool> boolean(int col) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const;
  };
  Statement(sqlite3* conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {}
  Status bound(int rc);
  Error column_error(int col, const char* expected) const;

  sqlite3* conn_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// Reads the columns of the current row like Statement's readers, keeping
// the first failure: every later read is skipped and returns an empty value,
// and result() gives that failure instead of the record. Read the columns
// in the order whose first failure should be reported (a braced list is
// read left to right).
class RowReader {
 public:
  explicit RowReader(const Statement& row) : row_(row) {}
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  std::string text(int col);
  std::optional<std::string> opt_text(int col);
  std::int64_t integer(int col);
  std::optional<std::int64_t> opt_integer(int col);
  bool boolean(int col);

  // The record read, or the first failed read's error.
  template <class T>
  Result<T> result(T record) {
    if (error_) return std::unexpected(std::move(*error_));
    return record;
  }

 private:
  template <class T>
  T kept(Result<T> value);

  const Statement& row_;
  std::optional<Error> error_;
};

}  // namespace orlisk::db_detail
