/*
 * Finds pages built into the program by path and returns them decompressed. Both entry points
 * share the lookup and the decoder: serve_asset first cuts the query and falls back to the index
 * page, while asset_bytes takes the path as it stands and has no fallback. Nothing is cached, so
 * each call decodes the whole entry again into a string that the caller owns.
 */
#include "app/shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "app/shell/embedded_assets.h"

namespace orlisk::shell {
namespace {

// The binary search needs the table sorted by path in byte order; an entry out of order may be
// missed. lower_bound gives the first path not below the wanted one, hence the test for equality.
const EmbeddedAsset* find_entry(std::string_view path) {
  auto table = embedded_assets();
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> decompress(const EmbeddedAsset& entry) {
  std::string out(entry.plain_size, '\0');
  size_t size = out.size();
  // size goes in as the buffer's capacity and comes back as the count written, so a stream longer
  // or shorter than plain_size is refused.
  auto rc = BrotliDecoderDecompress(entry.size, entry.data, &size,
                                    reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != entry.plain_size) {
    return fail("embedded asset " + std::string(entry.path) + " is corrupt");
  }
  return out;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".otf", "font/otf"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/app" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

Result<Asset> serve_asset(std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  const EmbeddedAsset* entry = nullptr;
  if (!path.empty() && path != "/") entry = find_entry(path);
  if (!entry) entry = find_entry("/index.html");
  if (!entry) return fail("no /index.html among the embedded pages");
  Result<std::string> bytes = decompress(*entry);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The type follows the entry found, not the path asked for: "/logo.png" without an entry is
  // answered as text/html.
  return Asset{std::string(entry->path), mime_type_for(entry->path), std::move(*bytes)};
}

std::optional<std::string> asset_bytes(std::string_view path) {
  const EmbeddedAsset* entry = find_entry(path);
  if (!entry) return std::nullopt;
  Result<std::string> bytes = decompress(*entry);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace orlisk::shell
