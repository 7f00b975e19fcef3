/*
 * Wraps SQLite's prepared statements so that failures travel as Status or Result values. A
 * statement is prepared, its parameters are bound, and it is then stepped row by row or run to its
 * end. Column readers check the storage class first and refuse a mismatch instead of letting
 * SQLite convert the value. RowReader sits on top for row mappers: it remembers the first failure
 * and lets the remaining reads pass without effect. Parameters count from 1, columns from 0.
 */
#include "app/db/statement.h"

#include "core/unicode.h"

#include <sqlite3.h>

namespace orlisk::db_detail {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
  }
}

}  // namespace

// SQLite keeps only the latest error of a connection, so this must be called right after the
// failing call, before the connection is used again.
Error sqlite_error(sqlite3* conn) {
  return Error(sqlite3_extended_errcode(conn), sqlite3_errmsg(conn));
}

Error sqlite_error_code(int code) { return Error(code, sqlite3_errstr(code)); }

// The text may hold several statements separated by semicolons, as the schema does; SQLite stops
// at the first that fails, and the effects of earlier ones remain unless a transaction is rolled
// back.
Status exec(sqlite3* conn, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(conn, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The error is built before the message is freed, since it reads from it. sqlite3_free accepts
  // null.
  Error e(sqlite3_extended_errcode(conn), message ? message : sqlite3_errstr(rc));
  sqlite3_free(message);
  return std::unexpected(std::move(e));
}

void Statement::Finalizer::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

// Compiles only the first statement in sql; text after it is ignored. The returned Statement owns
// the handle and finalizes it when destroyed.
Result<Statement> Statement::prepare(sqlite3* conn, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // SQLite sets the handle to null on failure, so this does nothing and leaves the connection's
    // error intact for the next line.
    sqlite3_finalize(stmt);
    return std::unexpected(sqlite_error(conn));
  }
  return Statement(conn, stmt);
}

Status Statement::bound(int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(sqlite_error(conn_));
}

// SQLite does not check the encoding of bound text, so it is checked here; otherwise text() would
// later refuse the stored value. SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need
// not live until the statement runs.
Status Statement::bind_text(int index, std::string_view value) {
  if (!unicode::is_valid_utf8(value)) {
    return fail(SQLITE_MISMATCH, "parameter ?" + std::to_string(index) + " is not valid UTF-8");
  }
  return bound(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_opt_text(int index, const std::optional<std::string>& value) {
  if (!value) return bound(sqlite3_bind_null(stmt_.get(), index));
  return bind_text(index, *value);
}

Status Statement::bind_int(int index, std::int64_t value) {
  return bound(sqlite3_bind_int64(stmt_.get(), index, value));
}

Status Statement::bind_bool(int index, bool value) { return bind_int(index, value ? 1 : 0); }

Status Statement::bind_opt_bool(int index, std::optional<bool> value) {
  if (!value) return bound(sqlite3_bind_null(stmt_.get(), index));
  return bind_bool(index, *value);
}

// True means a row is ready for the column readers, false that the statement has finished. Column
// values belong to the current row and must be read before the next step.
Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(sqlite_error(conn_));
}

// Steps until the end and discards the rows, so it also finishes a statement whose first row was
// already read, such as an upsert with RETURNING.
Status Statement::run() {
  for (;;) {
    Result<bool> row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return {};
  }
}

// With a text in the third column of the history list the message reads "column 2 (char_count)
// holds TEXT, expected INTEGER".
Error Statement::column_error(int col, const char* expected) const {
  const char* name = sqlite3_column_name(stmt_.get(), col);
  return Error(SQLITE_MISMATCH, std::string("column ") + std::to_string(col) + " (" +
                                    (name ? name : "?") + ") holds " +
                                    storage_class_name(sqlite3_column_type(stmt_.get(), col)) +
                                    ", expected " + expected);
}

Result<std::string> Statement::text(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) != SQLITE_TEXT) {
    return std::unexpected(column_error(col, "TEXT"));
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  // Asked for after the text, so that the size is that of the UTF-8 form. Building the string from
  // a size rather than a terminator keeps embedded zero bytes.
  const int size = sqlite3_column_bytes(stmt_.get(), col);
  std::string value(bytes ? bytes : "", bytes ? static_cast<std::size_t>(size) : 0);
  if (!unicode::is_valid_utf8(value)) return std::unexpected(column_error(col, "valid UTF-8"));
  return value;
}

Result<std::optional<std::string>> Statement::opt_text(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL) return std::nullopt;
  Result<std::string> value = text(col);
  if (!value) return std::unexpected(std::move(value).error());
  return std::move(*value);
}

// Without the type check SQLite would convert: a text such as "abc" would read as 0. A REAL is
// refused too, even if it holds a whole number.
Result<std::int64_t> Statement::integer(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) != SQLITE_INTEGER) {
    return std::unexpected(column_error(col, "INTEGER"));
  }
  return sqlite3_column_int64(stmt_.get(), col);
}

Result<std::optional<std::int64_t>> Statement::opt_integer(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL) return std::nullopt;
  Result<std::int64_t> value = integer(col);
  if (!value) return std::unexpected(std::move(value).error());
  return *value;
}

Result<bool> Statement::boolean(int col) const {
  Result<std::int64_t> value = integer(col);
  if (!value) return std::unexpected(std::move(value).error());
  return *value != 0;
}

// Stores the failure and gives an empty value in its place. The callers below skip the read once
// error_ is set, so the first failure is never overwritten.
template <class T>
T RowReader::kept(Result<T> value) {
  if (!value) {
    error_ = std::move(value).error();
    return T{};
  }
  return std::move(*value);
}

std::string RowReader::text(int col) { return error_ ? std::string() : kept(row_.text(col)); }

std::optional<std::string> RowReader::opt_text(int col) {
  return error_ ? std::nullopt : kept(row_.opt_text(col));
}

// If a dictionary row holds text in is_demo, boolean(3) records the error and gives false;
// integer(4) then returns 0 without touching the column, and the error kept still names column 3.
std::int64_t RowReader::integer(int col) { return error_ ? 0 : kept(row_.integer(col)); }

std::optional<std::int64_t> RowReader::opt_integer(int col) {
  return error_ ? std::nullopt : kept(row_.opt_integer(col));
}

bool RowReader::boolean(int col) { return error_ ? false : kept(row_.boolean(col)); }

}  // namespace orlisk::db_detail
