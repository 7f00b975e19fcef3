#include "app/db/db.h"

#include "app/db/schema.h"
#include "app/db/statement.h"
#include "app/db/store_sql.h"
#include "core/data_dir.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace orlisk {

using db_detail::Statement;

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Deleted content is overwritten with zeros, in the cells it leaves and in
// the pages it frees, so a removed dictation cannot be read back from the
// file's free space. Set on every connection rather than trusting the
// library's build default. The store is small and deletes rarely (a
// clearing, one pruned row per insertion), so the extra writes cost little;
// unlike VACUUM it needs no second copy of the file and stays inside the
// deleting statement's own transaction.
constexpr const char* kSecureDeleteSql = "PRAGMA secure_delete = ON";

}  // namespace

void Db::Closer::operator()(sqlite3* conn) const { sqlite3_close_v2(conn); }

Db::Db(Connection conn, std::shared_ptr<StoreClock> clock)
    : clock_(std::move(clock)), conn_(std::move(conn)) {}

Db::~Db() = default;

Result<std::shared_ptr<Db>> Db::open(const DbOptions& options) {
  const std::filesystem::path dir = data_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // create_directories reports no error for an existing non-directory.
  if (!ec && !std::filesystem::is_directory(dir, ec) && !ec) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return fail(with_context(Error(kDbIoError, ec.message()), db_detail::kDataDirFailed));
  return open_path(dir / "orlisk.db", options);
}

Result<std::shared_ptr<Db>> Db::open_path(const std::filesystem::path& path,
                                          const DbOptions& options) {
  const std::string& name = path.native();
  if (name.find('\0') != std::string::npos) {
    return fail(with_context(Error(SQLITE_CANTOPEN, db_detail::kNulInPath), db_detail::kFileOpenFailed));
  }
  // ":memory:" and similar names must stay file names here.
  if (name.empty() || name.front() == ':') {
    return open_connection((std::filesystem::path(".") / path).native(), db_detail::kFileOpenFailed, options);
  }
  return open_connection(name, db_detail::kFileOpenFailed, options);
}

Result<StoreOpening> Db::open_or_in_memory(const DbOptions& options) {
  Result<std::shared_ptr<Db>> file = open(options);
  if (file) return StoreOpening{std::move(*file), std::nullopt};
  Result<std::shared_ptr<Db>> memory = open_in_memory(options);
  if (!memory) return fail(std::move(memory).error());
  return StoreOpening{std::move(*memory), std::move(file).error()};
}

Result<std::shared_ptr<Db>> Db::open_in_memory(const DbOptions& options) {
  return open_connection(":memory:", db_detail::kMemoryOpenFailed, options);
}

Result<std::shared_ptr<Db>> Db::open_connection(const std::string& name, const char* failure,
                                                const DbOptions& options) {
  // No URI names: a data directory from the environment is a plain path, and
  // must not be able to pick a VFS or open mode. No per-connection mutex:
  // the Db mutex serialises every use of the connection.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Connection conn(raw);
  if (rc != SQLITE_OK) {
    Error cause = conn ? db_detail::sqlite_error(conn.get()) : db_detail::sqlite_error_code(rc);
    return fail(with_context(std::move(cause), failure));
  }
  sqlite3_extended_result_codes(conn.get(), 1);
  sqlite3_busy_timeout(conn.get(), kBusyTimeoutMs);

  std::shared_ptr<StoreClock> clock = options.clock ? options.clock : process_store_clock();
  std::shared_ptr<Db> db(new Db(std::move(conn), std::move(clock)));
  if (Status migrated = db->migrate(); !migrated) return fail(std::move(migrated).error());
  return db;
}

Status Db::migrate() {
  {
    std::lock_guard lock(mu_);
    if (Status s = db_detail::exec(conn_.get(), kSecureDeleteSql); !s) return s;
    if (Status s = db_detail::exec(conn_.get(), db_detail::kSchemaSql); !s) return s;
  }
  if (Status s = raise_clock_to_stored(); !s) return s;
  return seed();
}

Status Db::raise_clock_to_stored() {
  std::lock_guard lock(mu_);
  for (const char* sql : db_detail::kStoredTimestampSql) {
    Result<Statement> stmt = Statement::prepare(conn_.get(), sql);
    // A table without that column: its own operations will report it.
    if (!stmt) continue;
    Result<bool> row = stmt->step();
    if (!row) return fail(std::move(row).error());
    if (!*row) continue;
    // MAX over a NULL-only or empty column is NULL; other storage classes
    // are not timestamps the clock could follow.
    if (Result<std::int64_t> ms = stmt->integer(0)) clock_->observe(*ms);
  }
  return {};
}

}  // namespace orlisk
