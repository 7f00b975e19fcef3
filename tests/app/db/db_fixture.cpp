/*
 * Gives the store's tests direct access to a database file and opens stores for them. RawDb works
 * on its own connection, so it sees what the store has committed and can write past the store's
 * rules, while StoreFile::open goes through Db::open_path. Failures are reported to gtest and not
 * thrown, so a test goes on after a failed helper unless it checks the result.
 */
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace orlisk::test {

RawDb::RawDb(const std::filesystem::path& path) {
  if (sqlite3_open(path.c_str(), &conn_) != SQLITE_OK) {
    ADD_FAILURE() << "raw open " << path << ": " << sqlite3_errmsg(conn_);
  }
  // Waits up to five seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(conn_, 5000);
}

RawDb::~RawDb() { sqlite3_close_v2(conn_); }

std::string RawDb::try_exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(conn_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return "";
  std::string text = message ? message : "error";
  // SQLite allocated the message, so it is copied first and then released with SQLite's own
  // function.
  sqlite3_free(message);
  return text;
}

void RawDb::exec(const std::string& sql) {
  std::string error = try_exec(sql);
  // A failure leaves this function only; the calling test carries on.
  ASSERT_EQ(error, "") << sql;
}

std::vector<std::string> RawDb::rows(const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(conn_);
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i) row += "|";
      if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
        row += "NULL";
      } else {
        row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      }
    }
    out.push_back(row);
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string RawDb::dump() {
  std::string out;
  for (const std::string& table :
       rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    for (const std::string& decl :
         rows("SELECT sql FROM sqlite_schema WHERE name = '" + table + "'")) {
      out += decl + "\n";
    }
    for (const std::string& row : rows("SELECT rowid, * FROM " + table + " ORDER BY rowid")) {
      out += "  " + row + "\n";
    }
  }
  return out;
}

std::shared_ptr<Db> StoreFile::open(std::shared_ptr<StoreClock> clock) {
  Result<std::shared_ptr<Db>> db = Db::open_path(path(), DbOptions{std::move(clock)});
  EXPECT_TRUE(db) << (db ? "" : db.error().chain());
  return db ? *db : nullptr;
}

}  // namespace orlisk::test
