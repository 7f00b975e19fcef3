/*
 * Compares the embedded files with the ui directory of the source tree and with the installed
 * Inter fonts. The first test walks from the disk to the embedded table and then compares totals,
 * so a missing, changed or surplus entry fails. The second sends request paths through
 * serve_asset, which picks a file and its type, and the last asks mime_type_for alone. The source
 * tree and the fonts must be present when the tests run.
 */
#include "app/shell/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/embedded_assets.h"
#include "support/text_files.h"

namespace orlisk::shell {
namespace {

namespace fs = std::filesystem;
using test::read_file;

const fs::path kUi = fs::path(ORLISK_SOURCE_DIR) / "ui";

TEST(Assets, EveryFileOfUiIsEmbeddedUnchanged) {
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kUi)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Keys are rooted at ui and use forward slashes, so ui/index.html is looked up as
    // "/index.html".
    std::string key = "/" + entry.path().lexically_relative(kUi).generic_string();
    SCOPED_TRACE(key);
    std::optional<std::string> bytes = asset_bytes(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read_file(entry.path()));
  }
  // Besides ui/, the build embeds the pages' font faces.
  const fs::path inter = "/usr/share/fonts/opentype/inter";
  const std::pair<const char*, const char*> kFonts[] = {{"/assets/fonts/inter-400.otf", "Inter-Regular.otf"},
                                                        {"/assets/fonts/inter-500.otf", "Inter-Medium.otf"},
                                                        {"/assets/fonts/inter-600.otf", "Inter-SemiBold.otf"},
                                                        {"/assets/fonts/inter-700.otf", "Inter-Bold.otf"}};
  for (const auto& [key, file] : kFonts) {
    SCOPED_TRACE(key);
    std::optional<std::string> bytes = asset_bytes(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read_file(inter / file));
    EXPECT_EQ(mime_type_for(key), "font/otf");
  }
  // The loops prove that the expected files are there; equal totals also rule out entries that
  // come from neither source.
  EXPECT_EQ(embedded_assets().size(), files + std::size(kFonts));
}

TEST(Assets, RequestPathsAndFallback) {
  struct Case {
    std::string request;
    std::string served;
    std::string mime;
  };
  // A query or fragment is cut off before the lookup, and a path that matches no file gets the
  // index page. "/../CMakeLists.txt" is treated as such an unknown path and does not reach the
  // file beside ui.
  const std::vector<Case> cases = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index.html#/history", "/index.html", "text/html"},
      {"/overlay.html?x=1", "/overlay.html", "text/html"},
      {"/settings", "/index.html", "text/html"},
      {"/../CMakeLists.txt", "/index.html", "text/html"},
      {"/orlisk-icon.png", "/orlisk-icon.png", "image/png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Result<Asset> a = serve_asset(c.request);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->path, c.served);
    EXPECT_EQ(a->mime, c.mime);
    // The leading slash has to go: joining kUi with the absolute path "/index.html" would drop kUi
    // and read from the file system root.
    EXPECT_EQ(a->bytes, read_file(kUi / c.served.substr(1)));
  }
  // The fallback belongs to serve_asset; the plain lookup reports a miss.
  EXPECT_FALSE(asset_bytes("/settings").has_value());
}

TEST(Assets, MimeTypes) {
  // The extension is matched without regard to case, and a dot in a directory name, as in
  // "/dir.v2/file", does not start one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/assets/main-1a2b.js", "text/javascript"}, {"/assets/main.css", "text/css"},
      {"/a.SVG", "image/svg+xml"},                  {"/f.woff2", "font/woff2"},
      {"/data.json", "application/json"},           {"/noext", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, mime] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(mime_type_for(path), mime);
  }
}

}  // namespace
}  // namespace orlisk::shell
