// The speech-model catalogue: the four whisper model files by size, where
// they are downloaded from and the SHA-256 each must have; the errors and
// progress reports of model files; and the digest checks.
//
// Files live in models_dir(): `<data dir>/models/<file name>`. A download
// goes to the same path with the extension ".part" and is renamed into place
// only when its size and digest are the catalogue's
// (app/models/model_files.h).
//
// ModelError texts (Error::message; Error::kind is a ModelErrorKind):
//   Io                "failed to read model file: <system error text>"
//   Download          "download failed: <text>"
//   ChecksumMismatch  "sha256 mismatch: expected <expected>, got <got>"
//   SizeMismatch      "size mismatch: expected <n> bytes, the server announced <m>"
//                     "size mismatch: expected <n> bytes, the server sent more"
//                     "size mismatch: expected <n> bytes, the server sent <m>"
// Io covers every file-system failure, writes and renames included; its
// system text is the C library's untranslated description, so a full disk
// always reads "No space left on device" (or "Disk quota exceeded", "File
// too large") whatever the user's locale. Download covers the network and
// the host's answers; the two mismatches, a file that is not the one the
// catalogue describes. The onboarding download shows these texts to the
// user unchanged, and the pages tell the three groups apart by them.
//
// Thread rule: constants and pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/error.h"

namespace orlisk {

struct ModelCatalogEntry {
  SttModelSize size;
  std::string file_name;  // "ggml-tiny-q5_1.bin"
  std::string url;        // https address whose path ends in file_name
  std::string sha256;     // 64 lower-case hex digits of the served file
  std::uint64_t bytes = 0;  // the served file's published size; no body may pass it
};

// One entry per SttModelSize, indexed by its value.
using ModelCatalog = std::array<ModelCatalogEntry, 4>;

// The catalogue the program downloads from.
const ModelCatalog& model_catalog();

// data_dir() joined with "models". Never fails; does not create it.
std::filesystem::path models_dir();

enum class ModelErrorKind : int { Io = 1, Download = 2, ChecksumMismatch = 3, SizeMismatch = 4 };

// The texts of the table above; messages are kept exactly.
Error model_io_error(std::string_view system_text);
Error model_io_error(int errno_value);
Error model_io_error(const std::error_code& ec);
Error model_download_error(std::string_view text);
Error model_checksum_error(std::string_view expected, std::string_view got);
// `announced` is the length the server declared; nullopt when the body ran
// past `expected`.
Error model_size_error(std::uint64_t expected, std::optional<std::uint64_t> announced);
// The body ended after `received` bytes, short of `expected` (a host that
// announced no length and closed early).
Error model_short_body_error(std::uint64_t expected, std::uint64_t received);

// The file's SHA-256 as 64 lower-case hex digits; Io when it cannot be read.
Result<std::string> file_sha256_hex(const std::filesystem::path& path);

// Success when the file's digest equals `expected` (ASCII case ignored);
// Io when it cannot be read; ChecksumMismatch naming `expected` as given.
Status verify_model_sha256(const std::filesystem::path& path, std::string_view expected);

enum class DownloadPhase : std::uint8_t { Downloading = 0, Verifying = 1 };

// One progress report of a model download. In Verifying reports the byte
// counts are 0 and percent is 100; while downloading, percent is 0..99 and
// total_bytes is 0 when the server announced no length.
struct DownloadProgress {
  DownloadPhase phase = DownloadPhase::Downloading;
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint8_t percent = 0;

  bool operator==(const DownloadProgress&) const = default;
};

// "downloading" or "verifying".
std::string_view wire_name(DownloadPhase phase);

// The event payload: {"downloaded_bytes":..,"total_bytes":..,"percent":..,
// "phase":".."} in that key order. Never fails.
nlohmann::ordered_json to_json(const DownloadProgress& p);

// The Verifying report.
DownloadProgress verifying_progress();
// A Downloading report; percent = min(99, downloaded*100 / total) with the
// product saturating, 0 when total is 0.
DownloadProgress downloading_progress(std::uint64_t downloaded, std::uint64_t total);

}  // namespace orlisk
