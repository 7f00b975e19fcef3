/*
 * These tests check the built-in program manifest, namely its identity, version and updater
 * settings, and the version parser behind its semver field. The updater key is decoded with
 * libsodium to prove that it holds a whole key file and not just the bare key.
 */
#include "app/program/manifest.h"

#include <gtest/gtest.h>

#include <sodium.h>

namespace orlisk {
namespace {

TEST(Manifest, IdentityVersionAndUpdater) {
  auto m = build_manifest();
  ASSERT_TRUE(m) << m.error().chain();
  EXPECT_EQ(m->product_name, "Orlisk");
  EXPECT_EQ(m->version, "0.7.26");
  EXPECT_EQ(m->semver, (SemVer{0, 7, 26}));
  EXPECT_EQ(m->identifier, "com.orlisk.app");
  // Says what this program is and where it runs.
  EXPECT_NE(m->description.find("X11"), std::string::npos);
  EXPECT_EQ(m->description.find("Windows"), std::string::npos);
  ASSERT_EQ(m->updater.endpoints.size(), 1u);
  const std::string& url = m->updater.endpoints[0];
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  EXPECT_TRUE(url.ends_with("/download/latest.json"));
  // The key is the base64 of the two-line minisign public-key file.
  ASSERT_EQ(m->updater.pubkey.size(), 152u);
  // 152 base64 characters decode to at most 114 bytes, so 200 is ample; the string is then cut to
  // the decoded length.
  std::string decoded(200, '\0');
  size_t len = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                              m->updater.pubkey.data(), m->updater.pubkey.size(), nullptr, &len,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  decoded.resize(len);
  EXPECT_EQ(decoded.rfind("untrusted comment: minisign public key", 0), 0u);
}

TEST(Manifest, SemverParsing) {
  EXPECT_TRUE(parse_semver("10.0.1"));
  // Parts compare as numbers: 7 is below 10, although as text "7" would sort after "10".
  EXPECT_LT(*parse_semver("0.7.26"), *parse_semver("0.10.0"));
  for (const char* bad : {"", "1.2", "1.2.3.4", "v1.2.3", "1.2.x", "1..3"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semver(bad));
  }
}

}  // namespace
}  // namespace orlisk
