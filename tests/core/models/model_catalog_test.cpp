/*
 * Checks the data and helpers behind a model download: the catalog's addresses and digests, the
 * hashing of a file on disk, its comparison with an expected digest, and the progress values with
 * their JSON form. The catalog is held against a table in a README, so a digest changed in only
 * one of the two places fails. The file tests write small inputs into a temporary directory of
 * their own, so no test relies on what another left behind.
 */
#include "core/models/model_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

TEST(ModelCatalog, MatchesThePublishedDigests) {
  const fs::path readme = fs::path(ORLISK_SHARED_DIR) / "models" / "README.md";
  if (!fs::exists(readme)) GTEST_SKIP() << "no published digests: " << readme << " is absent";
  std::ifstream in(readme);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  for (const auto& e : model_catalog()) {
    SCOPED_TRACE(e.file_name);
    EXPECT_EQ(e.url, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/" + e.file_name);
    // Dots in the file name are escaped so that they match only a dot. The row must read name,
    // size with optional commas, then 64 lowercase hex digits, which form group 1.
    std::regex row("\\| " + std::regex_replace(e.file_name, std::regex("\\."), "\\.") +
                   " \\| [0-9,]+ \\| ([0-9a-f]{64}) \\|");
    std::smatch m;
    // Must stop the test on failure, since group 1 read below means something only after a match.
    ASSERT_TRUE(std::regex_search(text, m, row));
    EXPECT_EQ(e.sha256, m[1].str());
  }
}

TEST(ModelCatalog, FileDigest) {
  test::TempDir tmp;
  struct Case {
    std::string content;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Crosses the 8192-byte read block.
      {std::string(10000, 'a'),
       "27dd1f61b867b6a0f6e9d8a41c43231de52107e53ae424de8f847b821db4b711"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    fs::path p = tmp.path() / "f.bin";
    // The unnamed stream closes at the end of this statement, so the bytes are on file before
    // hashing. Opening it also truncates what the previous case wrote.
    std::ofstream(p, std::ios::binary) << c.content;
    auto got = file_sha256_hex(p);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, c.digest);
  }
}

TEST(ModelCatalog, VerifyAnswers) {
  test::TempDir tmp;
  const fs::path p = tmp.path() / "f.bin";
  std::ofstream(p, std::ios::binary) << "abc";
  const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  struct Case {
    fs::path path;
    std::string expected;
    std::string error;  // empty: success
  };
  // Letter case in the expected digest does not matter for a match, but the message repeats it as
  // given, while the computed one is in lowercase. A digest of the wrong length is an ordinary
  // mismatch, and an unreadable file is reported as a read error instead.
  const Case cases[] = {
      {p, lower, ""},
      {p, upper, ""},
      {p, "00" + lower.substr(2), "sha256 mismatch: expected 00" + lower.substr(2) + ", got " + lower},
      {p, "AB", "sha256 mismatch: expected AB, got " + lower},
      {tmp.path() / "missing.bin", lower, "failed to read model file: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto s = verify_model_sha256(c.path, c.expected);
    if (c.error.empty()) {
      EXPECT_TRUE(s) << s.error().message;
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().message, c.error);
    }
  }
}

TEST(ModelCatalog, DownloadingPercent) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t downloaded, total;
    std::uint8_t percent;
  };
  // The percentage is rounded down and capped at 99 while downloading, so 999 of 1000 gives 99 and
  // so does 100 of 100; the verifying phase is what shows 100. An unknown total of 0 gives 0
  // instead of a division by zero. In the last case a wrapped product would be 84 and give 0
  // percent, not 1.
  const Case cases[] = {
      {0, 0, 0},     {5000, 0, 0},      {0, 100, 0},   {50, 100, 50},
      {999, 1000, 99}, {100, 100, 99},  {300, 100, 99}, {kMax, 1, 99},
      {kMax / 100 + 1, kMax, 1},  // the product saturates instead of wrapping
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.downloaded) + "/" + std::to_string(c.total));
    EXPECT_EQ(downloading_progress(c.downloaded, c.total),
              (DownloadProgress{DownloadPhase::Downloading, c.downloaded, c.total, c.percent}));
  }
}

TEST(ModelCatalog, ProgressJson) {
  // Comparing the dumped string pins the order of the fields as well as their values.
  EXPECT_EQ(to_json(downloading_progress(1024, 4096)).dump(),
            R"({"downloaded_bytes":1024,"total_bytes":4096,"percent":25,"phase":"downloading"})");
  EXPECT_EQ(to_json(verifying_progress()).dump(),
            R"({"downloaded_bytes":0,"total_bytes":0,"percent":100,"phase":"verifying"})");
}

}  // namespace
}  // namespace orlisk
