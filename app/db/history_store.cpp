// Dictation history: table history, at most 200 live entries. Its rows are
// deleted for good (by the prune and by clearing), not marked: a dictated
// text the user cleared must not stay readable in orlisk.db, and nothing
// reads a deleted history row (the backup lists live rows, an import skips
// history).
#include "app/db/db.h"
#include "app/db/store_sql.h"

#include "core/unicode.h"

namespace orlisk {

using db_detail::RowReader;
using db_detail::Statement;

namespace {

constexpr std::int64_t kHistoryKeep = 200;

constexpr const char* kInsertSql =
    "INSERT INTO history (id, text, char_count, source, app_name, created_at, updated_at, "
    "deleted) VALUES (?1,?2,?3,?4,?5,?6,?7,0)";
// Hard-deletes everything outside the newest live entries, soft-deleted rows
// (left by older builds, whose clearing only marked them) included.
constexpr const char* kPruneSql =
    "DELETE FROM history WHERE id NOT IN ( SELECT id FROM history WHERE deleted = 0 "
    "ORDER BY created_at DESC LIMIT ?1 )";
constexpr const char* kListSql =
    "SELECT id, text, char_count, source, app_name, created_at FROM history "
    "WHERE deleted = 0 ORDER BY created_at DESC LIMIT ?1";
// The connection overwrites deleted content with zeros (Db::migrate), so the
// texts do not linger in the freed cells or pages either.
constexpr const char* kClearSql = "DELETE FROM history";

Result<HistoryEntry> read_entry(const Statement& row) {
  RowReader r(row);
  HistoryEntry entry{r.text(0), r.text(1), r.integer(2), r.text(3), r.opt_text(4), r.integer(5)};
  return r.result(std::move(entry));
}

}  // namespace

Status Db::insert_history(std::string_view text, std::string_view source,
                          const std::optional<std::string>& app_name, bool enabled) {
  if (!enabled || unicode::is_blank(text)) return {};
  const std::string id = new_record_id();
  const std::int64_t now = clock_->now_ms();
  const auto char_count = static_cast<std::int64_t>(unicode::count_scalars(text));
  {
    std::lock_guard lock(mu_);
    Result<Statement> stmt = Statement::prepare(conn_.get(), kInsertSql);
    if (!stmt) return fail(std::move(stmt).error());
    for (Status s : {stmt->bind_text(1, id), stmt->bind_text(2, text),
                     stmt->bind_int(3, char_count), stmt->bind_text(4, source),
                     stmt->bind_opt_text(5, app_name), stmt->bind_int(6, now),
                     stmt->bind_int(7, now)}) {
      if (!s) return s;
    }
    if (Status s = stmt->run(); !s) return s;
  }
  std::lock_guard lock(mu_);
  Result<Statement> prune = Statement::prepare(conn_.get(), kPruneSql);
  if (!prune) return fail(std::move(prune).error());
  if (Status s = prune->bind_int(1, kHistoryKeep); !s) return s;
  return prune->run();
}

Result<std::vector<HistoryEntry>> Db::list_history(std::int64_t limit) {
  std::lock_guard lock(mu_);
  Result<Statement> stmt = Statement::prepare(conn_.get(), kListSql);
  if (!stmt) return fail(std::move(stmt).error());
  if (Status s = stmt->bind_int(1, limit); !s) return fail(std::move(s).error());
  return db_detail::read_rows<HistoryEntry>(*stmt, read_entry, db_detail::kListHistoryFailed);
}

Status Db::clear_history() {
  std::lock_guard lock(mu_);
  Result<Statement> stmt = Statement::prepare(conn_.get(), kClearSql);
  if (!stmt) return fail(std::move(stmt).error());
  return stmt->run();
}

}  // namespace orlisk
