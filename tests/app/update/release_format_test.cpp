// The release files the updater reads: minisign signatures as minisign
// writes them, the release manifest, the signed description of a package
// (its trusted comment), and the program check of a package's bytes.
#include <elf.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/update/minisign.h"
#include "app/update/program_check.h"
#include "app/update/release_manifest.h"
#include "release_rig.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using test::have_minisign;
using test::KeyPair;
using test::make_keys;
using test::read_file;
using test::sign;
using test::write_file;

TEST(MinisignTest, VerifiesWhatMinisignSignsAndNothingElse) {
  if (!have_minisign()) GTEST_SKIP() << "minisign is not installed";
  test::TempDir dir;
  KeyPair keys = make_keys(dir.path(), "release");
  KeyPair other = make_keys(dir.path(), "other");
  fs::path file = dir.path() / "orlisk";
  std::string data = "#!/bin/sh\necho new\n";
  write_file(file, data);
  auto key = parse_public_key(keys.public_text());
  auto other_key = parse_public_key(other.public_text());
  ASSERT_TRUE(key && other_key);

  const std::string comment = "timestamp:1 file:orlisk";
  // `sign` writes to the same .minisig path each time but returns the text it read back, so the
  // later calls do not disturb the earlier strings.
  std::string prehashed = sign(keys, file, false, comment);
  std::string legacy = sign(keys, file, /*legacy=*/true, comment);
  std::string foreign = sign(other, file, false, comment);
  // The trusted comment line swapped for another, its global signature kept.
  std::string forged = prehashed;
  // The replacement has the same 11 characters in length and leaves the file's own signature
  // intact. Only the global signature, which covers the trusted comment, can notice the change.
  forged.replace(forged.find("timestamp:1"), 11, "timestamp:9");
  std::string tampered = data;
  // Index 3 is the `b` of `/bin`; flipping its lowest bit gives `c`. The length stays the same, so
  // the contents alone differ.
  tampered[3] ^= 1;

  struct Case {
    const char* name;
    std::string sig;
    std::string bytes;
    std::string error;  // "" for a good signature
  } cases[] = {
      {"prehashed", prehashed, data, ""},
      {"legacy", legacy, data, ""},
      {"tampered byte", prehashed, tampered, "signature does not match the file"},
      {"tampered byte, legacy", legacy, tampered, "signature does not match the file"},
      {"another key", foreign, data, "signed with another key"},
      {"forged trusted comment", forged, data, "trusted comment signature does not match"},
  };
  // Every signature text here is well formed, the forged one included, so parsing must succeed and
  // the refusal has to come from the verification step. The exact message shows which check
  // refused it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sig = parse_signature(c.sig);
    ASSERT_TRUE(sig) << sig.error().message;
    auto st = verify_signature(*key, *sig, c.bytes);
    if (c.error.empty()) {
      EXPECT_TRUE(st) << st.error().message;
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().message, c.error);
    }
  }
  // The other key's own id does not match either.
  EXPECT_FALSE(verify_signature(*other_key, *parse_signature(prehashed), data));

  // In order: no text at all, the first line only, a genuine signature cut in half, and several
  // lines that hold no signature. All must fail in the parser, before any key is involved.
  for (std::string bad : {std::string(), std::string("untrusted comment: x\n"),
                          prehashed.substr(0, prehashed.size() / 2), std::string("garbage\n\n\n\n")}) {
    EXPECT_FALSE(parse_signature(bad));
  }
  EXPECT_FALSE(parse_public_key("untrusted comment: x\nnot base64!\n"));
}

TEST(ReleaseManifestTest, VersionsCompareBySemanticVersionRules) {
  // `order` is the sign of a compared with b. Numbers compare as numbers, so 0.7.9 is below 0.7.10
  // and beta.2 is below beta.11. A pre-release is below its release, a longer pre-release list is
  // above its own prefix, a numeric part is below a word, and build metadata after `+` does not
  // count.
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"0.7.27", "0.7.26", 1},   {"0.7.26", "0.7.26", 0},     {"0.7.9", "0.7.10", -1},
      {"1.0.0", "0.99.99", 1},   {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},               {"1.0.0-beta.11", "1.0.0-beta.2", 1},
      {"1.0.0+build.5", "1.0.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto r = compare_versions(c.a, c.b);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.order);
  }
  // The other argument is a valid version, so the failure must come from the bad one. Among them
  // are a leading zero in the core (01.0.0) and in a numeric pre-release part (1.0.0-01), an empty
  // pre-release (1.0.0-) and a fourth number.
  for (const char* bad : {"", "1.0", "v1.0.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.a.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(compare_versions(bad, "1.0.0"));
  }
}

TEST(ReleaseManifestTest, ReadsStrictly) {
  // The doubled backslashes put the two characters `\n` into the JSON text, and the JSON reader
  // turns them into line breaks. A raw line break inside a JSON string would make the whole
  // document invalid.
  const std::string sig = "untrusted comment: x\\nA\\ntrusted comment: y\\nB\\n";
  // Builds a manifest that is valid unless an argument spoils it. `extra_top` and `extra_pkg` are
  // pasted in after an existing member, so they must begin with a comma. `size` is text so that a
  // row can write a value such as -1, which an unsigned parameter could not carry.
  auto doc = [&](std::string extra_top, std::string url, std::string size, std::string extra_pkg) {
    return "{\"version\": \"0.7.27\", \"published\": \"2026-12-01T09:30:00Z\", \"changes\": \"c\"" +
           extra_top + ", \"downloads\": {\"linux-x86_64\": {\"url\": \"" + url +
           "\", \"size\": " + size + ", \"minisig\": \"" + sig + "\"" + extra_pkg + "}}}";
  };
  // The cap is small so that a row can step over it by a single byte: 1001 against 1000.
  ReleaseManifestLimits limits{.max_package_size = 1000};
  auto good = read_release_manifest(doc("", "https://x/orlisk", "10", ""), limits);
  ASSERT_TRUE(good) << good.error().chain();
  EXPECT_EQ(good->version, "0.7.27");
  EXPECT_EQ(good->downloads.at("linux-x86_64").size, 10u);

  // An empty `error` means that the row must fail but its wording is not pinned. The short
  // documents also fix the order of checks: the duplicate `version` is reported although other
  // members are missing too, and `published` is the first of the missing ones to be named.
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"unknown top member", doc(", \"channel\": \"beta\"", "https://x/o", "10", ""),
       "release manifest: unknown member `channel` in release manifest"},
      {"unknown package member", doc("", "https://x/o", "10", ", \"sha\": \"1\""),
       "release manifest: member `downloads`: package `linux-x86_64`: unknown member `sha` in package"},
      {"missing member", "{\"version\": \"1.0.0\"}",
       "release manifest: missing member `published` in release manifest"},
      {"duplicate member", "{\"version\": \"1.0.0\", \"version\": \"1.0.1\"}",
       "release manifest: duplicate member `version` in release manifest"},
      {"plain http", doc("", "http://x/o", "10", ""),
       "release manifest: member `downloads`: package `linux-x86_64`: package address is not https: http://x/o"},
      {"over the cap", doc("", "https://x/o", "1001", ""),
       "release manifest: member `downloads`: package `linux-x86_64`: package of 1001 bytes is over the limit of 1000"},
      {"negative size", doc("", "https://x/o", "-1", ""), ""},
      {"bad version", "{\"version\": \"latest\", \"published\": \"2026-12-01T09:30:00Z\", "
                      "\"changes\": \"\", \"downloads\": {}}",
       "release manifest: member `version`: not a semantic version: latest"},
      {"bad time", "{\"version\": \"1.0.0\", \"published\": \"yesterday\", "
                   "\"changes\": \"\", \"downloads\": {}}",
       "release manifest: member `published`: not an RFC 3339 time: yesterday"},
      {"not json", "<html>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_release_manifest(c.text, limits);
    ASSERT_FALSE(r);
    if (!c.error.empty()) {
      // `chain()` gives the whole path from the document down to the failing value, joined by ":
      // ", so the test also pins the place that a reader of the log is pointed to.
      EXPECT_EQ(r.error().chain(), c.error);
    }
  }
}

TEST(ReleaseManifestTest, SignedReleaseNamesItsPlatformAndVersion) {
  // Both separators occur here, a tab after the timestamp and spaces after that. The fields
  // `timestamp:` and `file:` are accepted without being needed.
  auto good = read_signed_release("timestamp:1767225600\tfile:orlisk platform:linux-x86_64 version:0.7.27");
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_EQ(good->platform, "linux-x86_64");
  EXPECT_EQ(good->version, "0.7.27");

  // A field with an empty value counts as absent, so `platform: version:0.7.27` reports no
  // platform. A repeated field is refused instead of letting the first or the last one win. Each
  // word needs a colon, which is why free text stops at its first word, `release`. When both
  // fields are absent, the platform is the one reported.
  struct Case {
    const char* comment;
    const char* error;
  } cases[] = {
      {"timestamp:1767225600\tfile:orlisk", "trusted comment: no `platform:` field"},
      {"platform:linux-x86_64", "trusted comment: no `version:` field"},
      {"platform: version:0.7.27", "trusted comment: no `platform:` field"},
      {"platform:linux-x86_64 version:latest", "trusted comment: not a semantic version: latest"},
      {"platform:linux-x86_64 version:0.7.27 version:0.7.28", "trusted comment: two `version:` fields"},
      {"platform:a platform:linux-x86_64 version:0.7.27", "trusted comment: two `platform:` fields"},
      {"release notes for 0.7.27", "trusted comment: field without a name: release"},
      {"", "trusted comment: no `platform:` field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    auto r = read_signed_release(c.comment);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
}

// The header of this very test program, changed one field at a time.
TEST(ProgramCheckTest, OnlyAnElfProgramForThisMachinePasses) {
  const std::string self = read_file("/proc/self/exe");
  // The `with` helper below overwrites bytes inside the ELF header without a bounds check, so the
  // file must be larger than that header.
  ASSERT_GT(self.size(), sizeof(Elf64_Ehdr));
  EXPECT_TRUE(check_program_bytes(self));

  // Returns a fresh copy with `n` bytes overwritten at `offset`. `self` is never changed, so each
  // row differs from a working program in exactly one header field.
  auto with = [&](std::size_t offset, const void* value, std::size_t n) {
    std::string bytes = self;
    std::memcpy(bytes.data() + offset, value, n);
    return bytes;
  };
  const unsigned char class32 = ELFCLASS32, msb = ELFDATA2MSB;
  // These are named variables because `memcpy` needs an address. Their widths match the header
  // fields they replace: two bytes here, one byte for class and byte order, eight for the entry
  // point.
  const std::uint16_t relocatable = ET_REL, arm64 = EM_AARCH64, no_headers = 0;
  const std::uint64_t no_entry = 0;
  // The cut at 20 bytes keeps the ELF magic but not the 64-byte header, so it still counts as no
  // ELF file. The last row keeps the full header plus 8 bytes, so the header promises a table of
  // program headers that the data does not hold. ELF type 1 is ET_REL and machine 183 is
  // EM_AARCH64; the expected text names x86-64 as the machine the test runs on.
  struct Case {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"text signed by mistake", "release notes\n", "not an ELF file"},
      {"empty", "", "not an ELF file"},
      {"cut after the magic", self.substr(0, 20), "not an ELF file"},
      {"32-bit", with(EI_CLASS, &class32, 1), "another word size"},
      {"big-endian", with(EI_DATA, &msb, 1), "another byte order"},
      {"object file", with(offsetof(Elf64_Ehdr, e_type), &relocatable, 2),
       "not an executable (ELF type 1)"},
      {"another processor", with(offsetof(Elf64_Ehdr, e_machine), &arm64, 2),
       "built for machine 183, this one is " + std::to_string(EM_X86_64)},
      {"no entry point", with(offsetof(Elf64_Ehdr, e_entry), &no_entry, 8), "no entry point"},
      {"no program headers", with(offsetof(Elf64_Ehdr, e_phnum), &no_headers, 2),
       "no program headers"},
      {"program headers cut off", self.substr(0, sizeof(Elf64_Ehdr) + 8), "no program headers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = check_program_bytes(c.bytes);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "package is not a program for this machine: " + c.why);
  }
}

}  // namespace
}  // namespace orlisk
