/*
 * Holds the fixed table of downloadable speech models and the helpers that judge and report on a
 * model file. The error builders give each kind of failure its number and fixed wording.
 * verify_model_sha256 hashes a file through file_sha256_hex and passes a read error on unchanged,
 * so an unreadable file stays distinct from one with the wrong digest. The progress builders make
 * the reports that to_json turns into the event payload.
 */
#include "core/models/model_catalog.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/data_dir.h"
#include "core/posix_file.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

constexpr std::string_view kModelHost = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";

ModelCatalogEntry entry(SttModelSize size, std::string_view file, std::string_view sha256,
                        std::uint64_t bytes) {
  return {size, std::string(file), std::string(kModelHost) + std::string(file),
          std::string(sha256), bytes};
}

constexpr std::size_t kHashBlock = 8192;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never leads to fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The table is built on the first call, which the language makes thread-safe for a local static.
// Rows must stay in the order of the SttModelSize values, since the array is indexed by them.
const ModelCatalog& model_catalog() {
  static const ModelCatalog catalog{
      entry(SttModelSize::Tiny, "ggml-tiny-q5_1.bin",
            "818710568da3ca15689e31a743197b520007872ff9576237bda97bd1b469c3d7", 32'152'673),
      entry(SttModelSize::Base, "ggml-base-q5_1.bin",
            "422f1ae452ade6f30a004d7e5c6a43195e4433bc370bf23fac9cc591f01a8898", 59'707'625),
      entry(SttModelSize::Small, "ggml-small-q5_1.bin",
            "ae85e4a935d7a567bd102fe55afc16bb595bdb618e11b2fc7591bc08120411bb", 190'085'487),
      entry(SttModelSize::Medium, "ggml-medium-q5_0.bin",
            "19fea4b380c3a618ec4723c3eef2eb785ffba0d0538cf43f8f235e7b3b34220f", 539'212'467),
  };
  return catalog;
}

std::filesystem::path models_dir() { return data_dir() / "models"; }

Error model_io_error(std::string_view system_text) {
  return Error(static_cast<int>(ModelErrorKind::Io),
               "failed to read model file: " + std::string(system_text));
}

Error model_io_error(int errno_value) { return model_io_error(system_error_text(errno_value)); }

Error model_io_error(const std::error_code& ec) {
  // Both categories carry errno values on this system; message() would be
  // translated by the locale.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return model_io_error(ec.value());
  }
  return model_io_error(ec.message());
}

Error model_download_error(std::string_view text) {
  return Error(static_cast<int>(ModelErrorKind::Download), "download failed: " + std::string(text));
}

Error model_checksum_error(std::string_view expected, std::string_view got) {
  return Error(static_cast<int>(ModelErrorKind::ChecksumMismatch),
               "sha256 mismatch: expected " + std::string(expected) + ", got " + std::string(got));
}

namespace {

// Shared start of the size errors; the callers supply only the part after the comma.
Error size_mismatch(std::uint64_t expected, std::string_view what_the_server_did) {
  return Error(static_cast<int>(ModelErrorKind::SizeMismatch),
               "size mismatch: expected " + std::to_string(expected) + " bytes, " +
                   std::string(what_the_server_did));
}

}  // namespace

Error model_size_error(std::uint64_t expected, std::optional<std::uint64_t> announced) {
  return size_mismatch(expected, announced ? "the server announced " + std::to_string(*announced)
                                           : std::string("the server sent more"));
}

Error model_short_body_error(std::uint64_t expected, std::uint64_t received) {
  return size_mismatch(expected, "the server sent " + std::to_string(received));
}

Result<std::string> file_sha256_hex(const std::filesystem::path& path) {
  // The e in the mode sets close-on-exec, so a program started meanwhile does not inherit the
  // descriptor.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return fail(model_io_error(errno));
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  unsigned char block[kHashBlock];
  for (;;) {
    std::size_t n = std::fread(block, 1, sizeof block, file.get());
    if (n > 0) crypto_hash_sha256_update(&state, block, n);
    // A short read means end of file or an error, and ferror tells which. A file of exactly 16384
    // bytes takes two full reads and a third that returns 0.
    if (n < sizeof block) {
      if (std::ferror(file.get())) return fail(model_io_error(errno));
      break;
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // Two digits per digest byte, 64 in all, plus the terminating zero that sodium_bin2hex writes.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

Status verify_model_sha256(const std::filesystem::path& path, std::string_view expected) {
  auto got = file_sha256_hex(path);
  if (!got) return fail(std::move(got).error());
  std::string want(expected);
  // The computed digest is in lower case, so only the expected one needs folding. The copy leaves
  // expected as given for the error text.
  std::transform(want.begin(), want.end(), want.begin(), unicode::ascii_lower);
  if (want == *got) return {};
  return fail(model_checksum_error(expected, *got));
}

std::string_view wire_name(DownloadPhase phase) {
  return phase == DownloadPhase::Verifying ? "verifying" : "downloading";
}

nlohmann::ordered_json to_json(const DownloadProgress& p) {
  // ordered_json keeps insertion order, so the order of these assignments is the key order of the
  // payload.
  nlohmann::ordered_json j;
  j["downloaded_bytes"] = p.downloaded_bytes;
  j["total_bytes"] = p.total_bytes;
  j["percent"] = p.percent;
  j["phase"] = wire_name(p.phase);
  return j;
}

// downloading_progress stops at 99, which leaves 100 to this report.
DownloadProgress verifying_progress() { return {DownloadPhase::Verifying, 0, 0, 100}; }

DownloadProgress downloading_progress(std::uint64_t downloaded, std::uint64_t total) {
  std::uint8_t percent = 0;
  if (total != 0) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Saturates where the product would wrap round to a small number and make the percentage jump
    // back.
    std::uint64_t scaled = downloaded > kMax / 100 ? kMax : downloaded * 100;
    // 50 of 200 bytes gives 5000 / 200 = 25, and 200 of 200 gives 99. The cap must precede the
    // narrowing: 1000 of 200 gives 500, which would wrap to 244 in eight bits.
    percent = static_cast<std::uint8_t>(std::min<std::uint64_t>(99, scaled / total));
  }
  return {DownloadPhase::Downloading, downloaded, total, percent};
}

}  // namespace orlisk
