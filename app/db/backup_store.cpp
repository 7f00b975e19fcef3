// Export and import of the backup document. The export takes the store's
// lock for each list, so its lists are not one snapshot; the import holds it
// for one transaction, so a document that fails part-way leaves nothing.
#include "app/db/backup.h"
#include "app/db/db.h"
#include "app/db/store_sql.h"

namespace orlisk {

namespace {
constexpr std::int64_t kBackupHistory = 200;
}  // namespace

Result<BackupData> Db::export_backup(std::string_view device_id) {
  BackupData b;
  b.device_id = device_id;
  auto snippets = list_snippets();
  if (!snippets) return fail(std::move(snippets).error());
  b.snippets = std::move(*snippets);
  auto profiles = list_profiles();
  if (!profiles) return fail(std::move(profiles).error());
  b.profiles = std::move(*profiles);
  auto history = list_history(kBackupHistory);
  if (!history) return fail(std::move(history).error());
  b.history = std::move(*history);
  auto replacements = list_replacements();
  if (!replacements) return fail(std::move(replacements).error());
  b.replacements = std::move(*replacements);
  b.format_version = 1;
  return b;
}

Status Db::import_backup(const BackupData& backup) {
  std::lock_guard lock(mu_);
  sqlite3* conn = conn_.get();
  return db_detail::in_transaction(conn, [&]() -> Status {
    // A profile marked built-in never touches the receiving store's own.
    for (const AppProfile& p : backup.profiles) {
      if (p.is_builtin) continue;
      if (Status s = db_detail::upsert_profile_sql(conn, p, clock_->now_ms()); !s) return s;
    }
    for (const Snippet& s : backup.snippets) {
      Result<Snippet> stored = db_detail::upsert_snippet_sql(conn, s.name, s.body, clock_->now_ms());
      if (!stored) return fail(std::move(stored).error());
    }
    // Same rules as the dictionary import: a blank id gets a new one, and the
    // document's updated_at gives way to the store clock.
    return db_detail::import_replacements_sql(conn, *clock_, backup.replacements);
  });
}

}  // namespace orlisk
