// The table of embedded pages, generated at build time from ui/ by
// cmake/embed_assets.cpp: every file, brotli-compressed, keyed "/" plus its
// path below ui/, sorted by key. Always holds "/index.html".
// Read it through assets.h; this header only declares the generated table.
// Thread rule: constant data, any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace orlisk::shell {

struct EmbeddedAsset {
  std::string_view path;       // "/index.html", "/assets/main.js"
  const unsigned char* data;   // brotli stream
  std::size_t size;            // compressed bytes
  std::size_t plain_size;      // bytes after decompression
};

std::span<const EmbeddedAsset> embedded_assets();

}  // namespace orlisk::shell
