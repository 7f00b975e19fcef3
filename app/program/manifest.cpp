/*
 * Fills the manifest from constants compiled into the program. The version is parsed first, so a
 * malformed one fails the whole manifest, and both its text and its parsed form come from the same
 * constant.
 */
#include "app/program/manifest.h"

#include <charconv>

#include "orlisk_manifest_data.h"

namespace orlisk {

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  unsigned* parts[3] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // For unsigned values from_chars takes no sign or leading space and reports overflow as an
    // error. "0.7.26" gives 0, 7 and 26; "0.7" fails for want of a second dot.
    auto r = std::from_chars(p, end, *parts[i]);
    if (r.ec != std::errc() || r.ptr == p) return fail("invalid version: " + std::string(text));
    p = r.ptr;
    if (i < 2) {
      if (p == end || *p != '.') return fail("invalid version: " + std::string(text));
      ++p;
    }
  }
  // Refuses leftovers, such as the "-rc" of "0.7.26-rc".
  if (p != end) return fail("invalid version: " + std::string(text));
  return v;
}

Result<Manifest> build_manifest() {
  namespace m = manifest_data;
  auto semver = parse_semver(m::kVersion);
  if (!semver) return fail(semver.error());
  Manifest out;
  out.product_name = m::kProductName;
  out.version = m::kVersion;
  out.semver = *semver;
  out.identifier = m::kIdentifier;
  out.description = m::kDescription;
  out.updater.endpoints = {m::kUpdaterEndpoint};
  out.updater.pubkey = m::kUpdaterPubkey;
  return out;
}

}  // namespace orlisk
