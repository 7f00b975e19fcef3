// Export and import of the backup document. Neither holds the store's lock
// across its steps: each list and each upsert takes it for itself, so the
// lists of an export are not one snapshot, and an import that fails part-way
// keeps every record stored before the failing one.
#include "app/db/backup.h"
#include "app/db/db.h"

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
  // A profile marked built-in never touches the receiving store's own.
  for (const AppProfile& p : backup.profiles) {
    if (p.is_builtin) continue;
    if (Status s = upsert_profile(p); !s) return s;
  }
  for (const Snippet& s : backup.snippets) {
    Result<Snippet> stored = upsert_snippet(s.name, s.body);
    if (!stored) return fail(std::move(stored).error());
  }
  // Same rules as the dictionary import: a blank id gets a new one, and the
  // document's updated_at gives way to the store clock.
  return import_replacements(backup.replacements);
}

}  // namespace orlisk
