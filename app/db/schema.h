// The store's schema: five tables, created where missing on every opening.
//
// history(id, text, char_count, source, app_name, created_at, updated_at,
//   deleted): one row per stored dictation, at most 200 live ones.
// snippets(id, name UNIQUE over all rows, body, created_at, updated_at,
//   deleted).
// profiles(id, name, app_match, auto_punctuation, trailing_period,
//   manual_punctuation, rewrite_style, rewrite_enabled (NULL = follow the
//   setting), is_builtin, updated_at, deleted); listed in rowid order, the
//   order in which each profile was first stored.
// replacements(id, heard, replacement, is_demo, updated_at, deleted,
//   schema_version): the dictionary; heard is not unique.
// meta(key, value): the store's own flags ("replacements_seeded").
//
// Timestamps are INTEGER Unix milliseconds from the store clock, booleans
// INTEGER 0/1 (any non-zero reads as true), an absent optional NULL. The
// database records no schema version and existing tables are never altered.
// Thread rule: constants.
#pragma once

namespace orlisk::db_detail {

inline constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS history ("
    "id TEXT PRIMARY KEY, text TEXT NOT NULL, char_count INTEGER NOT NULL, "
    "source TEXT NOT NULL, app_name TEXT, created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS snippets ("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, body TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS profiles ("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL, app_match TEXT NOT NULL, "
    "auto_punctuation INTEGER NOT NULL, trailing_period INTEGER NOT NULL, "
    "manual_punctuation INTEGER NOT NULL, rewrite_style TEXT NOT NULL, "
    "rewrite_enabled INTEGER, is_builtin INTEGER NOT NULL DEFAULT 0, "
    "updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS replacements ("
    "id TEXT PRIMARY KEY, heard TEXT NOT NULL, replacement TEXT NOT NULL, "
    "is_demo INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0, schema_version INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE IF NOT EXISTS meta ("
    "key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Every timestamp column, read when a store opens so that its clock starts
// after the newest stored write. One statement per column: a table made by
// an older build without that column only skips its own reading.
inline constexpr const char* kStoredTimestampSql[] = {
    "SELECT MAX(created_at) FROM history",  "SELECT MAX(updated_at) FROM history",
    "SELECT MAX(created_at) FROM snippets", "SELECT MAX(updated_at) FROM snippets",
    "SELECT MAX(updated_at) FROM profiles", "SELECT MAX(updated_at) FROM replacements",
};

}  // namespace orlisk::db_detail
