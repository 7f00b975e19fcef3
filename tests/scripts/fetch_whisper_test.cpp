// scripts/fetch-whisper keeps the verified whisper.cpp tarball in the
// checkout's cache folder, so another build folder of the same checkout
// configures without fetching it again. The script runs here from a copy of
// the checkout's layout (scripts/ and .cache/) in a temporary folder, with an
// npm on PATH that only records that it was asked: no network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/command.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// The tarball that configuring this checkout kept, if it did.
std::optional<fs::path> cached_tarball() {
  const fs::path dir = fs::path(ORLISK_SOURCE_DIR) / ".cache" / "fetch-whisper";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".tgz" && e.path().stem().string().size() == 128) return e.path();
  }
  return std::nullopt;
}

class FetchWhisper : public ::testing::Test {
 protected:
  void SetUp() override {
    tarball_ = cached_tarball();
    if (!tarball_) GTEST_SKIP() << "this checkout's .cache/fetch-whisper holds no tarball yet";
    fs::create_directories(root() / "scripts");
    fs::copy_file(fs::path(ORLISK_SOURCE_DIR) / "scripts" / "fetch-whisper",
                  root() / "scripts" / "fetch-whisper");
    fs::create_directories(cache());
    fs::copy_file(*tarball_, cache() / tarball_->filename());
    fs::create_directories(root() / "bin");
    std::ofstream(root() / "bin" / "npm") << "#!/bin/sh\ntouch \"" << asked().string()
                                          << "\"\nexit 1\n";
    fs::permissions(root() / "bin" / "npm", fs::perms::owner_all);
  }

  const fs::path& root() const { return dir_.path(); }
  fs::path cache() const { return root() / ".cache" / "fetch-whisper"; }
  fs::path asked() const { return root() / "npm-was-asked"; }

  // Runs the script for a build folder; whether it succeeded.
  bool fetch_into(const std::string& build) {
    const fs::path dest = root() / build / "_deps" / "whisper.cpp";
    return test::run_command("PATH=" + test::shell_quote((root() / "bin").string()) +
                             ":/usr/bin:/bin " +
                             test::shell_quote((root() / "scripts" / "fetch-whisper").string()) +
                             " " + test::shell_quote(dest.string()) + " >/dev/null")
        .has_value();
  }

  test::TempDir dir_;
  std::optional<fs::path> tarball_;
};

TEST_F(FetchWhisper, NewBuildFolderUnpacksTheCachedTarballWithoutFetching) {
  for (const char* build : {"build", "build-debug"}) {
    SCOPED_TRACE(build);
    ASSERT_TRUE(fetch_into(build));
    EXPECT_TRUE(fs::exists(root() / build / "_deps" / "whisper.cpp" / "CMakeLists.txt"));
  }
  EXPECT_FALSE(fs::exists(asked()));
}

TEST_F(FetchWhisper, CachedTarballThatFailsTheCheckIsDroppedAndFetchedAgain) {
  std::ofstream(cache() / tarball_->filename(), std::ios::trunc) << "not the tarball";
  EXPECT_FALSE(fetch_into("build"));  // the stand-in npm fetches nothing
  EXPECT_TRUE(fs::exists(asked()));
  EXPECT_FALSE(fs::exists(cache() / tarball_->filename()));
  EXPECT_FALSE(fs::exists(root() / "build" / "_deps" / "whisper.cpp"));
}

}  // namespace
}  // namespace orlisk
