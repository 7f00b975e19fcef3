// The application manifest: identity, version and updater settings, built
// into the program from manifest/orlisk.json (nothing is read at run time).
// The updater's endpoint and public key are settings with the manifest's
// values, so a build for another site changes the file, not the code.
// Thread rule: immutable values.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"

namespace orlisk {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
  auto operator<=>(const SemVer&) const = default;
};

// Parses "0.7.26"; fails on anything else.
Result<SemVer> parse_semver(std::string_view text);

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // HTTPS URLs ending in /download/latest.json
  std::string pubkey;                  // base64 of the minisign public-key file
};

struct Manifest {
  std::string product_name;  // "Orlisk"
  std::string version;       // "0.7.26"
  SemVer semver;
  std::string identifier;    // "com.orlisk.app": keys the single instance
  std::string description;   // one line on what the program is
  UpdaterSettings updater;
};

// The manifest compiled into this program. Fails only when the build
// carries a version that is not a semantic version.
Result<Manifest> build_manifest();

}  // namespace orlisk
