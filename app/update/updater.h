// The updater: asks the release endpoint for the newest version, downloads
// the program file it names, checks its minisign signature and puts it in
// place of the installed program.
//
//   UpdaterConfig cfg = updater_config_from_manifest(manifest, target);
//   auto update = check_update(cfg);            // nullopt: nothing newer
//   if (update && *update) Status s = download_and_install(cfg, **update);
//
// The package is held in memory while it downloads (its size is capped by
// the manifest's announced size and ReleaseManifestLimits), its signature is
// checked on those bytes, and exactly those bytes are written to a
// temporary file beside the program, synced, made executable and renamed
// over it. Any failure leaves the installed program as it was.
//
// Thread rule: blocking calls for a worker thread; no shared state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/update/release_manifest.h"
#include "core/error.h"
#include "core/models/http_get.h"

namespace orlisk {

struct Manifest;

struct UpdaterConfig {
  std::string endpoint;         // the release manifest's address
  std::string public_key;       // base64 of the minisign public-key file
  std::string current_version;  // this program's version
  std::string platform = "linux-x86_64";
  std::filesystem::path target;  // the installed program file to replace
  ReleaseManifestLimits limits;
  std::uint64_t max_manifest_size = 1u << 20;
  HttpGetOptions http{.connect_timeout = std::chrono::seconds(30),
                      .stall_timeout = std::chrono::seconds(60)};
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
// 200, a manifest that does not read, or no package for our platform.
Result<std::optional<AvailableUpdate>> check_update(const UpdaterConfig& config);

// Downloads, verifies and installs the package. Fails, changing nothing,
// when the folder of `target` cannot be written, the download fails or
// differs in size from the manifest, or the signature does not verify.
Status download_and_install(const UpdaterConfig& config, const AvailableUpdate& update);

}  // namespace orlisk
