// Voice snippets: table snippets.
#include "app/db/db.h"
#include "app/db/store_sql.h"

namespace orlisk {

using db_detail::RowReader;
using db_detail::Statement;

namespace {

constexpr const char* kListSql =
    "SELECT id, name, body, updated_at FROM snippets WHERE deleted = 0 ORDER BY name";
// lower() folds ASCII letters only. Two live names that differ only in ASCII
// case can both exist (UNIQUE compares bytes); the first stored one wins.
constexpr const char* kFindSql =
    "SELECT id, name, body, updated_at FROM snippets "
    "WHERE deleted = 0 AND lower(name) = lower(?1) ORDER BY rowid LIMIT 1";
// The name is UNIQUE over deleted rows too, so a name that only a deleted
// snippet holds revives that row instead of failing on the constraint (an
// import must not stop at such a record); a row found live but deleted
// meanwhile is made live again too, as the caller asked to store it.
constexpr const char* kUpsertSql =
    "INSERT INTO snippets (id, name, body, created_at, updated_at, deleted) "
    "VALUES (?1,?2,?3,?4,?5,0) "
    "ON CONFLICT(id) DO UPDATE SET body=excluded.body, updated_at=excluded.updated_at, "
    "deleted=0 "
    "ON CONFLICT(name) DO UPDATE SET body=excluded.body, updated_at=excluded.updated_at, "
    "deleted=0 "
    "RETURNING id";
constexpr const char* kDeleteSql = "UPDATE snippets SET deleted = 1, updated_at = ?1 WHERE id = ?2";

Result<Snippet> read_snippet(const Statement& row) {
  RowReader r(row);
  Snippet snippet{r.text(0), r.text(1), r.text(2), r.integer(3)};
  return r.result(std::move(snippet));
}

}  // namespace

Result<std::vector<Snippet>> Db::list_snippets() {
  std::lock_guard lock(mu_);
  return db_detail::list_rows<Snippet>(conn_.get(), kListSql, read_snippet,
                                       db_detail::kListSnippetsFailed);
}

Result<std::optional<Snippet>> Db::find_snippet_by_name(std::string_view name) {
  std::lock_guard lock(mu_);
  return db_detail::find_one<Snippet>(conn_.get(), kFindSql, name, read_snippet);
}

namespace db_detail {

Result<Snippet> upsert_snippet_sql(sqlite3* conn, std::string_view name, std::string_view body,
                                   std::int64_t now) {
  Result<std::optional<Snippet>> found = find_one<Snippet>(conn, kFindSql, name, read_snippet);
  if (!found) return fail(std::move(found).error());
  std::string id = *found ? (*found)->id : new_record_id();
  Result<Statement> stmt = Statement::prepare(conn, kUpsertSql);
  if (!stmt) return fail(std::move(stmt).error());
  for (Status s : {stmt->bind_text(1, id), stmt->bind_text(2, name), stmt->bind_text(3, body),
                   stmt->bind_int(4, now), stmt->bind_int(5, now)}) {
    if (!s) return fail(std::move(s).error());
  }
  Result<bool> row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (*row) {
    Result<std::string> stored_id = stmt->text(0);
    if (!stored_id) return fail(std::move(stored_id).error());
    id = std::move(*stored_id);
  }
  if (Status s = stmt->run(); !s) return fail(std::move(s).error());
  return Snippet{std::move(id), std::string(name), std::string(body), now};
}

}  // namespace db_detail

Result<Snippet> Db::upsert_snippet(std::string_view name, std::string_view body) {
  const std::int64_t now = clock_->now_ms();
  std::lock_guard lock(mu_);
  return db_detail::upsert_snippet_sql(conn_.get(), name, body, now);
}

Status Db::delete_snippet(std::string_view id) {
  std::lock_guard lock(mu_);
  return db_detail::soft_delete(conn_.get(), kDeleteSql, clock_->now_ms(), id);
}

}  // namespace orlisk
