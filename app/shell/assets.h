// The embedded pages as the custom scheme serves them: a request path is
// looked up in the table that the build compiled in from ui/ and answered
// with the decompressed bytes and a MIME type. Nothing is read from disk.
//
//   Result<Asset> a = serve_asset("/");          // -> /index.html, "text/html"
//   Result<Asset> b = serve_asset("/settings");  // unknown -> /index.html
//   std::optional<std::string> icon = asset_bytes("/orlisk-icon.png");
//
// Thread rule: any thread; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk::shell {

struct Asset {
  std::string path;   // the table key that answered
  std::string mime;   // "text/html", "text/javascript", ...
  std::string bytes;  // decompressed content
};

// Answers a request path: "" and "/" mean /index.html, a query or fragment is
// ignored, a path with no entry gets /index.html. Fails only when an entry's
// brotli stream is corrupt (a defect of the build).
Result<Asset> serve_asset(std::string_view request_path);

// The decompressed bytes of exactly this entry; nothing when it is absent
// or corrupt.
std::optional<std::string> asset_bytes(std::string_view path);

// The MIME type for a path, by its extension.
std::string mime_type_for(std::string_view path);

}  // namespace orlisk::shell
