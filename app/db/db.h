// Db: the local store, one SQLite database (orlisk.db in the data
// directory, or a private in-memory database when the file cannot be used)
// holding the dictation history, the voice snippets, the replacement
// dictionary, the application profiles and a key/value meta table.
//
// Every opening creates the missing tables, raises the store clock above the
// newest timestamp already stored and seeds a new database (built-in
// profiles, demo dictionary) in one transaction, before the handle is handed
// out. Snippets, dictionary entries and profiles are deleted softly
// (deleted = 1); listings see live rows only. History rows are deleted for
// good, by the prune and by clearing, and the connection overwrites deleted
// content with zeros (secure_delete), so a cleared dictation is not left in
// the file's free space. Every statement is fixed SQL text with numbered
// parameters, prepared afresh on each call.
//
//   Result<StoreOpening> opened = Db::open_or_in_memory();
//   if (!opened) return opened.error();   // not even memory: give up
//   if (opened->file_error) show(opened->file_error->chain());
//   opened->db->insert_history("Привет", "local", "Telegram.exe", true);
//
// Errors: kind is SQLite's extended result code (kDbIoError for the file
// system) and the message SQLite's own text; listings put their own message
// ("failed to list history", ...) in front of a row that cannot be read.
//
// Thread rule: one Db is shared by std::shared_ptr between every thread. Each
// operation holds the Db mutex around its own statements only and never
// calls another operation while holding it; operations of two statements
// (history insert and prune, snippet lookup and store) release it between
// them. Implementation details follow the public part.
#pragma once

#include "app/db/records.h"
#include "app/db/store_clock.h"
#include "core/error.h"
#include "core/profiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace orlisk {

struct BackupData;

// Error kind of a file-system failure (creating the data directory).
inline constexpr int kDbIoError = -1;

struct DbOptions {
  // The clock that stamps every write; null means the process-wide clock.
  std::shared_ptr<StoreClock> clock;
};

// The style of a stored rewrite_style text: exactly "business" or
// "verbatim", anything else casual. Never fails.
RewriteStyle parse_rewrite_style(std::string_view text);

struct StoreOpening;

class Db {
 public:
  // Opens (creating where needed) orlisk.db in the data directory. Fails
  // with "failed to create data dir" over the OS error, or as open_path.
  static Result<std::shared_ptr<Db>> open(const DbOptions& options = {});
  // Opens the SQLite file at path (created when missing; its directory must
  // exist). Fails with "failed to open sqlite database" over SQLite's error,
  // or with the migration's SQLite error unchanged (e.g. "file is not a
  // database", "database is locked" after a 5000 ms wait).
  static Result<std::shared_ptr<Db>> open_path(const std::filesystem::path& path,
                                               const DbOptions& options = {});
  // Opens a new private database in memory. Fails with "failed to open
  // in-memory sqlite" over SQLite's error, or with the migration's error.
  static Result<std::shared_ptr<Db>> open_in_memory(const DbOptions& options = {});

  // Db::open, else Db::open_in_memory: what start-up uses. Fails only when
  // the in-memory database cannot be opened either, with that error.
  static Result<StoreOpening> open_or_in_memory(const DbOptions& options = {});

  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // ---- history ----

  // Stores one dictation and prunes the history to the 200 newest live
  // entries. Does nothing when !enabled or text is blank. Fails with SQLite's
  // error (a failed prune leaves the new entry stored).
  Status insert_history(std::string_view text, std::string_view source,
                        const std::optional<std::string>& app_name, bool enabled);
  // The newest live entries first, at most limit (negative: all). Fails with
  // SQLite's error, or "failed to list history" over a row's error.
  Result<std::vector<HistoryEntry>> list_history(std::int64_t limit);
  // Deletes every entry from the file, its text overwritten. Fails with
  // SQLite's error.
  Status clear_history();

  // ---- replacement dictionary ----

  // Live entries ordered by heard (byte order). Fails with SQLite's error,
  // or "failed to list replacements" over a row's error.
  Result<std::vector<Replacement>> list_replacements();
  // Stores an entry under id (exactly as given, even empty) or a new id, and
  // revives a deleted entry of that id. Returns the stored entry; fails with
  // SQLite's error.
  Result<Replacement> upsert_replacement(const std::optional<std::string>& id,
                                         std::string_view heard, std::string_view replacement,
                                         bool is_demo);
  // Soft-deletes an entry; an unknown id is no error. Fails with SQLite's error.
  Status delete_replacement(std::string_view id);
  // Upserts each item in order (a blank id gets a new one; updated_at is
  // ignored), all in one transaction: at the first failure nothing of the
  // import stays and that failure is returned.
  Status import_replacements(const std::vector<Replacement>& items);

  // ---- voice snippets ----

  // Live snippets ordered by name (byte order). Fails with SQLite's error,
  // or "failed to list snippets" over a row's error.
  Result<std::vector<Snippet>> list_snippets();
  // The live snippet whose name equals name with ASCII letters folded.
  // Fails with SQLite's error.
  Result<std::optional<Snippet>> find_snippet_by_name(std::string_view name);
  // Stores body under the live snippet of that name (see
  // find_snippet_by_name), else revives a deleted snippet of exactly that
  // name, else creates one. Returns the snippet with the name as passed;
  // fails with SQLite's error.
  Result<Snippet> upsert_snippet(std::string_view name, std::string_view body);
  // Soft-deletes a snippet; an unknown id is no error. Fails with SQLite's error.
  Status delete_snippet(std::string_view id);

  // ---- application profiles ----

  // Live profiles in the order each was first stored. Fails with SQLite's
  // error, or "failed to read profiles" over a row's error.
  Result<std::vector<AppProfile>> list_profiles();
  // The live profile with exactly this id. Fails with SQLite's error.
  Result<std::optional<AppProfile>> get_profile(std::string_view id);
  // Stores a profile by id; an existing row keeps its is_builtin, its place
  // in the list and its deleted mark (a deleted profile stays deleted).
  // Checks no field.
  // Fails with SQLite's error.
  Status upsert_profile(const AppProfile& profile);
  // Soft-deletes a profile that is not built in; a built-in or unknown id is
  // no error. Fails with SQLite's error.
  Status delete_profile(std::string_view id);

  // ---- backup document (backup.h) ----

  // Every live snippet, profile and dictionary entry and the 200 newest live
  // history entries, with device_id and format_version 1. Fails with the
  // first failing listing's error; no partial document.
  Result<BackupData> export_backup(std::string_view device_id);
  // Merges a document: profiles not marked built-in (upsert_profile), then
  // snippets by name (upsert_snippet), then dictionary entries (as
  // import_replacements). History is never imported. All in one
  // transaction: at the first failing upsert nothing of the document stays
  // and its error is returned.
  Status import_backup(const BackupData& backup);

  // The clock that stamps this store's writes.
  StoreClock& clock() { return *clock_; }

  // Implementation details follow.
 private:
  struct Closer {
    void operator()(sqlite3* conn) const;
  };
  using Connection = std::unique_ptr<sqlite3, Closer>;

  Db(Connection conn, std::shared_ptr<StoreClock> clock);
  static Result<std::shared_ptr<Db>> open_connection(const std::string& name,
                                                     const char* failure,
                                                     const DbOptions& options);
  // Secure delete, schema, clock floor, then seeding; before the handle is
  // shared.
  Status migrate();
  Status raise_clock_to_stored();
  Status seed();
  // Called with mu_ held, inside the seeding transaction.
  Status seed_locked();
  Status seed_profiles_locked();

  // Constant after construction.
  const std::shared_ptr<StoreClock> clock_;

  // State below is protected by mu_.
  std::mutex mu_;
  Connection conn_;
};

// What start-up opened: the file store, or the in-memory one when the file
// could not be used (file_error says why, for the user's dialog).
struct StoreOpening {
  std::shared_ptr<Db> db;
  std::optional<Error> file_error;
};

}  // namespace orlisk
