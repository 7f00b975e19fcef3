/*
 * Runs a caller-supplied UPDATE that marks a row deleted; an id matching no row still succeeds,
 * since no change count is checked.
 */
#include "app/db/store_sql.h"

namespace orlisk::db_detail {

Status soft_delete(sqlite3* conn, const char* sql, std::int64_t now, std::string_view id) {
  Result<Statement> stmt = Statement::prepare(conn, sql);
  if (!stmt) return fail(std::move(stmt).error());
  if (Status s = stmt->bind_int(1, now); !s) return s;
  if (Status s = stmt->bind_text(2, id); !s) return s;
  return stmt->run();
}

}  // namespace orlisk::db_detail
