// The release manifest: what the update endpoint publishes about the newest
// version, read strictly. Our own small JSON document:
//
//   {"version": "0.7.27",
//    "published": "2026-12-01T09:30:00Z",
//    "changes": "plain text for people",
//    "downloads": {
//      "linux-x86_64": {"url": "https://…/orlisk", "size": 48123904,
//                       "minisig": "untrusted comment: …\n…\ntrusted comment: …\n…\n"}}}
//
// Every member is required and no other member is allowed, at any level;
// `downloads` maps a platform name to its package (the program file itself,
// signed with minisign). Versions are semantic versions and compare by their
// precedence rules (build metadata ignored, a pre-release below its release).
//
// The manifest itself is not signed, so the package's signature says what
// the package is: its trusted comment holds space- or tab-separated
// `name:value` fields, among them exactly one `platform:` and one
// `version:`, e.g.
//
//   timestamp:1767225600 file:orlisk platform:linux-x86_64 version:0.7.27
//
// (other fields, such as minisign's own `timestamp:` and `file:`, are
// allowed and ignored).
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

struct ReleasePackage {
  std::string url;
  std::uint64_t size = 0;
  std::string minisig;
};

struct ReleaseManifest {
  std::string version;
  std::string published;
  std::string changes;
  std::map<std::string, ReleasePackage> downloads;
};

struct ReleaseManifestLimits {
  std::uint64_t max_package_size = 512ull << 20;
  // Package addresses must be https; tests on loopback turn this off.
  bool require_https = true;
};

// Reads the manifest text. Fails with "release manifest: " and the fault:
// a JSON error, "unknown member `x`", "missing member `x`", "duplicate
// member `x`", a wrong type, a version that is not a semantic version, a
// package over the size limit or with a non-https address.
Result<ReleaseManifest> read_release_manifest(std::string_view text,
                                              const ReleaseManifestLimits& limits);

// What a package's signature says it is.
struct SignedRelease {
  std::string platform;  // "linux-x86_64"
  std::string version;   // a semantic version
};

// Reads a trusted comment of the form above. Fails with "trusted comment:
// " and the fault: "no `platform:` field", "two `version:` fields", "not a
// semantic version: x", "field without a name: x".
Result<SignedRelease> read_signed_release(std::string_view trusted_comment);

// Compares two semantic versions by precedence: negative when a < b, 0 when
// equal, positive when a > b. Fails when either is not a semantic version.
Result<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace orlisk
