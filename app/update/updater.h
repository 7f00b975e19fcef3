// The updater: asks the release endpoint for the newest version, downloads
// the program file it names, checks it and puts it in place of the
// installed program.
//
//   UpdaterConfig cfg = updater_config_from_manifest(manifest, target);
//   auto update = check_update(cfg);            // nullopt: nothing newer
//   if (update && *update) Status s = download_and_install(cfg, **update);
//
// What makes a package acceptable, checked in this order (the manifest is
// not signed, so nothing in it is taken on trust):
// - its signature's trusted comment verifies under the built-in key and
//   names our platform and the manifest's version (release_manifest.h),
//   and that version is newer than ours: no other platform's build and no
//   replayed older release; all of this before a byte is downloaded;
// - the program's file can be replaced and the download stays within the
//   manifest's size and a time limit derived from it;
// - the bytes verify under the signature, are an ELF program for this
//   machine, and, written beside the program, start and answer with the
//   signed version (program_check.h).
// Only then are they renamed over the program. Any failure leaves the
// installed program as it was.
//
// Thread rule: blocking calls for a worker thread; no shared state.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/update/release_manifest.h"
#include "core/error.h"

namespace orlisk {

struct Manifest;

struct UpdaterConfig {
  std::string endpoint;         // the release manifest's address
  std::string public_key;       // base64 of the minisign public-key file
  std::string current_version;  // this program's version
  std::string platform = "linux-x86_64";
  std::filesystem::path target;  // the installed program file to replace
  ReleaseManifestLimits limits;
  std::uint64_t max_manifest_size = 64u << 10;
  // Time limits: the manifest as a whole; the package gets the floor plus
  // its size at the slowest rate still taken for a working connection.
  std::chrono::seconds manifest_time_limit{30};
  std::chrono::seconds package_time_floor{60};
  std::uint64_t package_min_rate = 64u << 10;  // bytes per second
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};       // no byte moved for this long
  std::chrono::milliseconds probe_time_limit{10'000};
};

struct AvailableUpdate {
  std::string version;
  ReleasePackage package;
};

// The settings built into this program: the manifest's first updater
// endpoint and its key, https only.
UpdaterConfig updater_config_from_manifest(const Manifest& manifest,
                                           std::filesystem::path target);

// Fetches and reads the release manifest. nullopt when its version is not
// newer than ours. Fails on a transport error, an HTTP status other than
// 200, a manifest over its size or time limit or that does not read, or no
// package for our platform.
Result<std::optional<AvailableUpdate>> check_update(const UpdaterConfig& config);

// The time limit of downloading a package of `size` bytes.
std::chrono::seconds package_time_limit(const UpdaterConfig& config, std::uint64_t size);

// Downloads, checks and installs the package (the list at the top). Fails,
// changing nothing, at the first check that does not hold.
Status download_and_install(const UpdaterConfig& config, const AvailableUpdate& update);

}  // namespace orlisk
