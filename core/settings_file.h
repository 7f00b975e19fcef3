// The settings file config.json in the data directory: created from the
// defaults on the first start, read, validated and migrated on every later
// start, and written back whole whenever the settings change.
//
// Saving never leaves a partial file: the text replaces config.json through
// config.json.tmp (replace_file, core/posix_file.h: fsync, rename, folder
// sync), so the rename itself survives a crash.
//
// Only "no such file" counts as a missing config.json. Any other failure to
// look at it is an Io error, so start-up never replaces a file it could not
// read with the defaults. Nor does a later save: a file in the way that does
// not load (the program then runs on the defaults) is first renamed to
// "config.json.broken-<UTC time>" beside it, so the user's address, hotkey
// and prompt can still be recovered by hand.
//
// Errors are Error values whose kind is a ConfigErrorKind and whose message
// is the whole user-visible text ("failed to read config: Permission
// denied", "failed to parse config: missing field `paused`", "invalid
// config: device_id must not be empty"); config_error_text gives it.
//
// Thread rule: synchronous, no state between calls, no log events. Two saves
// at once would share the temporary file; callers save only while holding
// the application-state lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/error.h"

namespace orlisk {

enum ConfigErrorKind : int {
  kConfigIo = 1,       // "failed to read config: " + the system's text (writes too)
  kConfigParse = 2,    // "failed to parse config: " + the JSON reader's message
  kConfigInvalid = 3,  // "invalid config: " + the validation message
};

// The Invalid error for a validation message: "invalid config: " + message.
Error invalid_config_error(std::string_view validation_message);

// The error's text as callers pass it on.
const std::string& config_error_text(const Error& e);

// data_dir() / "config.json".
std::filesystem::path config_path();

// The start-up load of config_path(): absent -> the defaults, saved; present
// -> load_config_from, then migrate_config and save when it changed. Fails
// with Io, Parse or Invalid; a file that fails to load is left untouched.
Result<AppConfig> load_or_create_config();
// The same for a given config.json path (for tests and tools).
Result<AppConfig> load_or_create_config_at(const std::filesystem::path& path);

// Reads, parses and validates one file (no migration). Io for a missing,
// unreadable or non-UTF-8 file, Parse, Invalid.
Result<AppConfig> load_config_from(const std::filesystem::path& path);

// Brings an older record to the current schema version; true when anything
// changed, so the caller saves.
bool migrate_config(AppConfig& config);

// The record-level rules; fails with the bare message (no prefix):
// "device_id must not be empty", "rewrite_min_words must be within 5..=100",
// "hotkey must include at least one modifier".
Status validate_config(const AppConfig& config);

// save_config_to(config_path(), config).
Status save_config(const AppConfig& config);
// Validates (Invalid: nothing created), creates missing parent directories,
// keeps a file at path that does not load (keep_broken_config), writes the
// file form through the sibling path + ".tmp". Io on any input/output
// failure; the previous file then stays whole.
Status save_config_to(const std::filesystem::path& path, const AppConfig& config);

// "<path>.broken-20261217T080910Z" for that time (UTC).
std::filesystem::path broken_config_path(const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point when);
// When a regular file at path exists and load_config_from fails on it, renames it
// to broken_config_path(path, now) and returns the new path; nothing when
// there is no such file or it loads. Io when the rename fails.
Result<std::optional<std::filesystem::path>> keep_broken_config(const std::filesystem::path& path);

// Copies each speed the source holds into the target; others stay.
void merge_perf_rtf(PerfRtf& target, const PerfRtf& source);

}  // namespace orlisk
