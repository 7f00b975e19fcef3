/*
 * Loads, migrates and saves the settings record, turning each failure into one prefixed message.
 * Start-up goes through load_or_create_config_at, which either saves the defaults or reads the
 * file, migrates it and saves it again if that changed anything. Loading and saving share
 * validate_config, so a record that breaks its rules is neither returned by a load nor written. A
 * save also tries to load the file it is about to replace, and moves it aside if that fails.
 */
#include "core/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/config_json.h"
#include "core/data_dir.h"
#include "core/posix_file.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kIoPrefix = "failed to read config: ";
constexpr std::string_view kParsePrefix = "failed to parse config: ";
constexpr std::string_view kInvalidPrefix = "invalid config: ";
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
constexpr std::string_view kEmptyDeviceId = "device_id must not be empty";
constexpr std::string_view kMinWordsRange = "rewrite_min_words must be within 5..=100";
constexpr std::string_view kNoModifier = "hotkey must include at least one modifier";

constexpr std::uint16_t kMinWordsLow = 5;
constexpr std::uint16_t kMinWordsHigh = 100;

// Returns std::unexpected rather than a plain Error, so the same call can end a function with any
// Result or Status type.
std::unexpected<Error> config_error(ConfigErrorKind kind, std::string_view prefix,
                                    std::string_view cause) {
  std::string text(prefix);
  text += cause;
  return fail(kind, std::move(text));
}

}  // namespace

Error invalid_config_error(std::string_view validation_message) {
  return config_error(kConfigInvalid, kInvalidPrefix, validation_message).error();
}

namespace {

// Takes the error number as an argument because it does not always come from errno: save_config_to
// passes one from a std::error_code and one from replace_file. The number survives only as text;
// the kind becomes kConfigIo.
std::unexpected<Error> io_error(int err) {
  return config_error(kConfigIo, kIoPrefix, std::strerror(err));
}

Result<std::string> read_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return io_error(errno);
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; the file is still good, so try
      // again.
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

const std::string& config_error_text(const Error& e) { return e.message; }

std::filesystem::path config_path() { return data_dir() / "config.json"; }

Result<AppConfig> load_config_from(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return fail(std::move(text).error());
  // Checked before parsing, so bad encoding is reported as a read failure and not as a JSON error.
  if (!unicode::is_valid_utf8(*text)) return config_error(kConfigIo, kIoPrefix, kNotUtf8);
  auto config = deserialize_app_config(*text);
  if (!config) return config_error(kConfigParse, kParsePrefix, config.error().message);
  // Runs before any migration, so a record in an older layout must already satisfy the current
  // rules to load.
  if (auto valid = validate_config(*config); !valid) {
    return config_error(kConfigInvalid, kInvalidPrefix, valid.error().message);
  }
  return config;
}

Result<AppConfig> load_or_create_config_at(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return io_error(errno);
    AppConfig config = default_config();
    // The defaults pass through the same validation as any save, and a failed save fails the whole
    // load.
    if (auto saved = save_config_to(path, config); !saved) return fail(std::move(saved).error());
    return config;
  }
  auto config = load_config_from(path);
  if (!config) return config;
  if (migrate_config(*config)) {
    if (auto saved = save_config_to(path, *config); !saved) return fail(std::move(saved).error());
  }
  return config;
}

Result<AppConfig> load_or_create_config() { return load_or_create_config_at(config_path()); }

bool migrate_config(AppConfig& c) {
  bool changed = false;
  // This step and the label step below ignore the schema version, so they apply on every start:
  // Auto with a Russian interface becomes Ru each time.
  if (c.stt.language_hint == LanguageHint::Auto && c.ui_language == UiLanguage::Ru) {
    c.stt.language_hint = LanguageHint::Ru;
    changed = true;
  }
  if (c.hotkey.label) {
    c.hotkey.label.reset();
    changed = true;
  }
  // Each older layout gets the steps of its own version and all later ones.
  const std::uint32_t v = c.schema_version;
  // The order of these steps matters: a version 1 record with 15 becomes 12 here and 8 on the next
  // line, while a version 2 record with 15 keeps it. The steps do not set changed themselves; they
  // rely on the version check below, so each version they test for must be lower than
  // kCurrentSchemaVersion.
  if (v <= 1 && c.rewrite_min_words == 15) c.rewrite_min_words = 12;
  if (v <= 2 && c.rewrite_min_words == 12) c.rewrite_min_words = 8;
  if (v <= 3) c.streaming_enabled = false;
  if (v <= 4) c.rewrite_enabled = true;
  if (v <= 5) c.autostart = true;
  // The version is only ever raised; a record with a higher number keeps it.
  if (v < kCurrentSchemaVersion) {
    c.schema_version = kCurrentSchemaVersion;
    changed = true;
  }
  return changed;
}

Status validate_config(const AppConfig& c) {
  // A device_id of nothing but white space counts as empty. The first broken rule is the one
  // reported.
  if (unicode::trim(c.device_id).empty()) return fail(std::string(kEmptyDeviceId));
  if (c.rewrite_min_words < kMinWordsLow || c.rewrite_min_words > kMinWordsHigh) {
    return fail(std::string(kMinWordsRange));
  }
  if (c.hotkey.binding.modifiers.empty()) return fail(std::string(kNoModifier));
  return {};
}

Status save_config(const AppConfig& config) { return save_config_to(config_path(), config); }

Status save_config_to(const std::filesystem::path& path, const AppConfig& config) {
  if (auto valid = validate_config(config); !valid) {
    return config_error(kConfigInvalid, kInvalidPrefix, valid.error().message);
  }
  const std::filesystem::path dir = path.parent_path();
  // A bare file name has no parent path, so there is no directory to create.
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return io_error(ec.value());
  }
  // Must come before replace_file, which would overwrite the unreadable settings. If they cannot
  // be moved aside, the save stops here and leaves them in place.
  auto kept = keep_broken_config(path);
  if (!kept) return fail(std::move(kept).error());
  // Through config.json.tmp beside it.
  if (auto saved = replace_file(path, serialize_app_config_file(config), 0644); !saved) {
    return io_error(saved.error().kind);
  }
  return {};
}

std::filesystem::path broken_config_path(const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point when) {
  // Splits the time into a calendar day and the seconds since its midnight, dropping fractions of
  // a second; system_clock counts in UTC, hence the Z in the stamp.
  const auto secs = std::chrono::floor<std::chrono::seconds>(when);
  const auto day = std::chrono::floor<std::chrono::days>(secs);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss tod{secs - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                static_cast<int>(tod.seconds().count()));
  std::filesystem::path out = path;
  // Appending with += extends the file name itself, where / would add a path component. The new
  // name stays in the same directory, so the rename does not cross file systems.
  out += std::string(".broken-") + stamp;
  return out;
}

Result<std::optional<std::filesystem::path>> keep_broken_config(const std::filesystem::path& path) {
  // Only a regular file is the user's settings; anything else in the way
  // (a directory) makes the save fail as before.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::optional<std::filesystem::path>();
  }
  // Any load failure counts, whether reading, parsing or validation, so a well-formed file with an
  // empty device_id is moved aside too.
  if (load_config_from(path)) return std::optional<std::filesystem::path>();
  const std::filesystem::path kept = broken_config_path(path, std::chrono::system_clock::now());
  if (::rename(path.c_str(), kept.c_str()) != 0) return io_error(errno);
  return std::optional<std::filesystem::path>(kept);
}

void merge_perf_rtf(PerfRtf& target, const PerfRtf& source) {
  for (SttModelSize size : kAllSttModelSizes) {
    // An unset source entry is skipped, so it cannot erase a speed the target already holds.
    if (source.at(size)) target.at(size) = source.at(size);
  }
}

}  // namespace orlisk
