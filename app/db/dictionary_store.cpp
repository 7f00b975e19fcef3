// The replacement dictionary: table replacements.
#include "app/db/db.h"
#include "app/db/store_sql.h"

#include "core/unicode.h"

#include <sqlite3.h>

namespace orlisk {

using db_detail::RowReader;
using db_detail::Statement;

namespace {

// rowid breaks ties between equal phrases, so the engine tries them in the
// order they were first stored.
constexpr const char* kListSql =
    "SELECT id, heard, replacement, is_demo, updated_at FROM replacements "
    "WHERE deleted = 0 ORDER BY heard, rowid";
// A stored id is updated in place rather than inserted again, so the entry keeps its rowid and
// with it its place among equal phrases. Setting deleted to 0 brings a deleted entry back when its
// id is stored again. schema_version is written on insertion only; an update leaves it alone.
constexpr const char* kUpsertSql =
    "INSERT INTO replacements (id, heard, replacement, is_demo, updated_at, deleted, "
    "schema_version) VALUES (?1,?2,?3,?4,?5,0,1) ON CONFLICT(id) DO UPDATE SET "
    "heard=excluded.heard, replacement=excluded.replacement, is_demo=excluded.is_demo, "
    "updated_at=excluded.updated_at, deleted=0";
// The row stays in the table with its texts and is only marked. An id that no row has matches
// nothing, which SQLite does not treat as an error.
constexpr const char* kDeleteSql =
    "UPDATE replacements SET deleted = 1, updated_at = ?1 WHERE id = ?2";

// The column numbers follow the SELECT list of kListSql, so a change there must be made here too.
// After a failed read the RowReader hands out defaults for the remaining columns, so the record
// may only leave through r.result.
Result<Replacement> read_replacement(const Statement& row) {
  RowReader r(row);
  Replacement record{r.text(0), r.text(1), r.text(2), r.boolean(3), r.integer(4)};
  return r.result(std::move(record));
}

}  // namespace

namespace db_detail {

// Takes no lock and opens no transaction, so that single writes, imports and seeding can share it;
// the caller holds the mutex. The returned record is built from the arguments, not read back from
// the table.
Result<Replacement> upsert_replacement_sql(sqlite3* conn, std::string id, std::string_view heard,
                                           std::string_view replacement, bool is_demo,
                                           std::int64_t now) {
  Result<Statement> stmt = Statement::prepare(conn, kUpsertSql);
  if (!stmt) return fail(std::move(stmt).error());
  // All five binds run before the loop looks at the first result. The earliest failure in
  // parameter order is the one returned, and the statement is then not run.
  for (Status s : {stmt->bind_text(1, id), stmt->bind_text(2, heard),
                   stmt->bind_text(3, replacement), stmt->bind_bool(4, is_demo),
                   stmt->bind_int(5, now)}) {
    if (!s) return fail(std::move(s).error());
  }
  if (Status s = stmt->run(); !s) return fail(std::move(s).error());
  return Replacement{std::move(id), std::string(heard), std::string(replacement), is_demo, now};
}

// Stops at the first failing item and relies on the caller's transaction to undo the ones already
// written. The items' own updated_at is not used: each gets the store clock's time. If two items
// share an id, the later one wins.
Status import_replacements_sql(sqlite3* conn, StoreClock& clock,
                               const std::vector<Replacement>& items) {
  for (const Replacement& item : items) {
    // An id that is present is kept, so importing the same list twice updates its rows instead of
    // doubling them.
    std::string id = unicode::is_blank(item.id) ? new_record_id() : item.id;
    Result<Replacement> stored = upsert_replacement_sql(conn, std::move(id), item.heard,
                                                        item.replacement, item.is_demo,
                                                        clock.now_ms());
    if (!stored) return fail(std::move(stored).error());
  }
  return {};
}

}  // namespace db_detail

Result<std::vector<Replacement>> Db::list_replacements() {
  std::lock_guard lock(mu_);
  return db_detail::list_rows<Replacement>(conn_.get(), kListSql, read_replacement,
                                           db_detail::kListReplacementsFailed);
}

Result<Replacement> Db::upsert_replacement(const std::optional<std::string>& id,
                                           std::string_view heard,
                                           std::string_view replacement, bool is_demo) {
  const std::int64_t now = clock_->now_ms();
  // A given id need not exist yet: an unknown one is inserted as it stands.
  std::string key = id ? *id : new_record_id();
  std::lock_guard lock(mu_);
  return db_detail::upsert_replacement_sql(conn_.get(), std::move(key), heard, replacement,
                                           is_demo, now);
}

Status Db::delete_replacement(std::string_view id) {
  std::lock_guard lock(mu_);
  return db_detail::soft_delete(conn_.get(), kDeleteSql, clock_->now_ms(), id);
}

// Either the whole list is stored or none of it. The body calls the SQL function directly because
// upsert_replacement would lock mu_ again while it is held here.
Status Db::import_replacements(const std::vector<Replacement>& items) {
  std::lock_guard lock(mu_);
  return db_detail::in_transaction(conn_.get(), [&] {
    return db_detail::import_replacements_sql(conn_.get(), *clock_, items);
  });
}

}  // namespace orlisk
