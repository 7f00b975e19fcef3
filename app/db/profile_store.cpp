// Application profiles: table profiles, listed in the order in which each
// profile was first stored.
#include "app/db/db.h"
#include "app/db/store_sql.h"

namespace orlisk {

using db_detail::RowReader;
using db_detail::Statement;

namespace {

// rowid is the order of first insertion (an upsert keeps it), the order in
// which match_profile breaks ties.
constexpr const char* kListSql =
    "SELECT id, name, app_match, auto_punctuation, trailing_period, manual_punctuation, "
    "rewrite_style, rewrite_enabled, is_builtin FROM profiles WHERE deleted = 0 ORDER BY rowid";
// Must select the same columns in the same order as kListSql, since map_profile_row reads both
// results by position.
constexpr const char* kGetSql =
    "SELECT id, name, app_match, auto_punctuation, trailing_period, manual_punctuation, "
    "rewrite_style, rewrite_enabled, is_builtin FROM profiles WHERE id = ?1 AND deleted = 0";
// An update keeps is_builtin and deleted: a profile the user deleted stays
// deleted when a page that still shows it saves it, or an older backup that
// still holds it is imported.
constexpr const char* kUpsertSql =
    "INSERT INTO profiles (id, name, app_match, auto_punctuation, trailing_period, "
    "manual_punctuation, rewrite_style, rewrite_enabled, is_builtin, updated_at, deleted) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,0) ON CONFLICT(id) DO UPDATE SET "
    "name=excluded.name, app_match=excluded.app_match, "
    "auto_punctuation=excluded.auto_punctuation, trailing_period=excluded.trailing_period, "
    "manual_punctuation=excluded.manual_punctuation, rewrite_style=excluded.rewrite_style, "
    "rewrite_enabled=excluded.rewrite_enabled, updated_at=excluded.updated_at";
// The is_builtin condition protects the built-in profiles: for such an id no row matches and
// nothing is changed.
constexpr const char* kDeleteSql =
    "UPDATE profiles SET deleted = 1, updated_at = ?1 WHERE id = ?2 AND is_builtin = 0";

// Serves both the list and the single lookup. Fields are set one by one because two of the columns
// need translating: the style from its name, and the rewrite switch from a nullable integer.
Result<AppProfile> map_profile_row(const Statement& row) {
  RowReader r(row);
  AppProfile p;
  p.id = r.text(0);
  p.name = r.text(1);
  p.app_match = r.text(2);
  p.auto_punctuation = r.boolean(3);
  p.trailing_period = r.boolean(4);
  p.manual_punctuation = r.boolean(5);
  p.is_builtin = r.boolean(8);
  p.rewrite_style = parse_rewrite_style(r.text(6));
  // The column has three states. NULL makes both comparisons false, so the field keeps the value
  // AppProfile starts with; 0 and 1 set it explicitly. Another integer, such as 2, also sets
  // nothing here, whereas the plain boolean columns would read 2 as true.
  const std::optional<std::int64_t> rewrite = r.opt_integer(7);
  if (rewrite == 0) p.rewrite_enabled = false;
  if (rewrite == 1) p.rewrite_enabled = true;
  return r.result(std::move(p));
}

}  // namespace

// The comparison is exact, so "Business" with a capital gives Casual, as does a name not listed
// here. An unknown style in a stored row therefore does not make the row unreadable.
RewriteStyle parse_rewrite_style(std::string_view text) {
  if (text == "business") return RewriteStyle::Business;
  if (text == "verbatim") return RewriteStyle::Verbatim;
  return RewriteStyle::Casual;
}

namespace db_detail {

// Takes no lock itself: upsert_profile locks around it, and seeding calls it with the mutex
// already held. The time is a parameter so that the caller decides when the clock is read.
Status upsert_profile_sql(sqlite3* conn, const AppProfile& p, std::int64_t now) {
  Result<Statement> stmt = Statement::prepare(conn, kUpsertSql);
  if (!stmt) return fail(std::move(stmt).error());
  // The style is stored as a name, not a number. A name that parse_rewrite_style does not know
  // would come back as Casual, so a new style has to be added there as well.
  for (Status s : {stmt->bind_text(1, p.id), stmt->bind_text(2, p.name),
                   stmt->bind_text(3, p.app_match), stmt->bind_bool(4, p.auto_punctuation),
                   stmt->bind_bool(5, p.trailing_period),
                   stmt->bind_bool(6, p.manual_punctuation),
                   stmt->bind_text(7, rewrite_style_name(p.rewrite_style)),
                   stmt->bind_opt_bool(8, p.rewrite_enabled), stmt->bind_bool(9, p.is_builtin),
                   stmt->bind_int(10, now)}) {
    if (!s) return s;
  }
  return stmt->run();
}

}  // namespace db_detail

Result<std::vector<AppProfile>> Db::list_profiles() {
  std::lock_guard lock(mu_);
  return db_detail::list_rows<AppProfile>(conn_.get(), kListSql, map_profile_row,
                                          db_detail::kReadProfilesFailed);
}

// The query filters on deleted, so a deleted profile gives the same answer as an id that was never
// stored.
Result<std::optional<AppProfile>> Db::get_profile(std::string_view id) {
  std::lock_guard lock(mu_);
  return db_detail::find_one<AppProfile>(conn_.get(), kGetSql, id, map_profile_row);
}

Status Db::upsert_profile(const AppProfile& profile) {
  const std::int64_t now = clock_->now_ms();
  std::lock_guard lock(mu_);
  return db_detail::upsert_profile_sql(conn_.get(), profile, now);
}

Status Db::delete_profile(std::string_view id) {
  std::lock_guard lock(mu_);
  return db_detail::soft_delete(conn_.get(), kDeleteSql, clock_->now_ms(), id);
}

// Expects the caller to hold mu_ and to have opened a transaction, as Db::seed does; that
// transaction undoes the earlier seeds if a later one fails. The order of the vector becomes the
// rowid order, so the default profile, appended last, is listed after the built-in ones and loses
// ties to them.
Status Db::seed_profiles_locked() {
  std::vector<AppProfile> seeds = builtin_profiles();
  seeds.push_back(default_profile());
  for (const AppProfile& p : seeds) {
    if (Status s = db_detail::upsert_profile_sql(conn_.get(), p, clock_->now_ms()); !s) return s;
  }
  return {};
}

}  // namespace orlisk
