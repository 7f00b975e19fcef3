// First-run seeding: the built-in profiles and the demo dictionary.
//
// Runs on every opening, after the schema, inside one transaction under one
// hold of the mutex (the handle is not shared yet), so an interrupted first
// start never leaves the profiles half made or the demo entries doubled.
// Profiles are seeded while the profiles table has no row at all (deleted
// ones count); the demo entries while meta has no "replacements_seeded" row,
// whatever its value.
#include "app/db/db.h"
#include "app/db/store_sql.h"

#include <array>

namespace orlisk {

using db_detail::Statement;

namespace {

constexpr const char* kCountProfilesSql = "SELECT COUNT(*) FROM profiles";
constexpr const char* kReadMetaSql = "SELECT value FROM meta WHERE key = ?1";
constexpr const char* kWriteMetaSql =
    "INSERT INTO meta (key, value) VALUES (?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kSeededKey = "replacements_seeded";

struct DemoEntry {
  const char* heard;
  const char* replacement;
};
constexpr std::array<DemoEntry, 5> kDemoEntries = {{
    {"орлиск", "Орлиск"},
    {"телеграм", "Telegram"},
    {"гитхаб", "GitHub"},
    {"ютуб", "YouTube"},
    {"вью", "Vue"},
}};

Result<std::int64_t> count_profiles(sqlite3* conn) {
  Result<Statement> stmt = Statement::prepare(conn, kCountProfilesSql);
  if (!stmt) return fail(std::move(stmt).error());
  Result<bool> row = stmt->step();
  if (!row) return fail(std::move(row).error());
  return *row ? stmt->integer(0) : Result<std::int64_t>(0);
}

Result<bool> has_meta(sqlite3* conn, const char* key) {
  Result<Statement> stmt = Statement::prepare(conn, kReadMetaSql);
  if (!stmt) return fail(std::move(stmt).error());
  if (Status s = stmt->bind_text(1, key); !s) return fail(std::move(s).error());
  return stmt->step();
}

Status write_meta(sqlite3* conn, const char* key, const char* value) {
  Result<Statement> stmt = Statement::prepare(conn, kWriteMetaSql);
  if (!stmt) return fail(std::move(stmt).error());
  if (Status s = stmt->bind_text(1, key); !s) return s;
  if (Status s = stmt->bind_text(2, value); !s) return s;
  return stmt->run();
}

}  // namespace

Status Db::seed_locked() {
  Result<std::int64_t> profiles = count_profiles(conn_.get());
  if (!profiles) return fail(std::move(profiles).error());
  if (*profiles < 1) {
    if (Status s = seed_profiles_locked(); !s) return s;
  }

  Result<bool> seeded = has_meta(conn_.get(), kSeededKey);
  if (!seeded) return fail(std::move(seeded).error());
  if (*seeded) return {};
  for (const DemoEntry& demo : kDemoEntries) {
    Result<Replacement> stored = db_detail::upsert_replacement_sql(
        conn_.get(), new_record_id(), demo.heard, demo.replacement, true, clock_->now_ms());
    if (!stored) return fail(std::move(stored).error());
  }
  return write_meta(conn_.get(), kSeededKey, "1");
}

Status Db::seed() {
  std::lock_guard lock(mu_);
  // IMMEDIATE: a second process opening the same file waits here instead of
  // seeding the same rows beside us.
  return db_detail::in_transaction(conn_.get(), [this] { return seed_locked(); });
}

namespace db_detail {

Status in_transaction(sqlite3* conn, const std::function<Status()>& body) {
  if (Status s = exec(conn, "BEGIN IMMEDIATE"); !s) return s;
  Status done = body();
  if (!done) {
    (void)exec(conn, "ROLLBACK");
    return done;
  }
  if (Status s = exec(conn, "COMMIT"); !s) {
    (void)exec(conn, "ROLLBACK");
    return s;
  }
  return {};
}

}  // namespace db_detail

}  // namespace orlisk
