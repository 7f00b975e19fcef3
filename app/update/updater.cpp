/*
 * Builds the updater's settings from the program's manifest, looks for a newer release, and
 * downloads, checks and installs it. check_update and download_and_install both reach the network
 * through fetch, which keeps the whole body in memory under a size and a time limit. The caller
 * carries the AvailableUpdate from the first call to the second, which compares platform, version
 * and address again rather than relying on the earlier pass. Each step returns at its first error,
 * so the order of the checks decides which one is reported.
 */
#include "app/update/updater.h"

#include <algorithm>
#include <vector>

#include <sodium.h>

#include "app/net/http_get.h"
#include "app/program/manifest.h"
#include "app/update/minisign.h"
#include "app/update/program_check.h"
#include "app/update/program_file.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

bool allowed_address(std::string_view url, bool require_https) {
  if (url.starts_with("https://") && url.size() > 8) return true;
  return !require_https && url.starts_with("http://") && url.size() > 7;
}

// GETs `url` into memory, refusing bodies over `limit` bytes and requests
// that take longer than `time_limit`.
Result<std::string> fetch(const std::string& url, std::uint64_t limit,
                          std::chrono::seconds time_limit, const UpdaterConfig& config) {
  std::string body;
  // Stays 0 if on_head never runs, so the test after http_get fails that case as well.
  long status = 0;
  net::HttpGetHandlers handlers;
  handlers.on_head = [&](long code, std::uint64_t) -> Status {
    status = code;
    if (code != 200) return fail("HTTP " + std::to_string(code));
    return {};
  };
  handlers.on_body = [&](std::string_view bytes) -> Status {
    body.append(bytes);
    return {};
  };
  // on_body appends without counting, so max_body is what bounds the memory used here.
  net::HttpGetOptions options{.connect_timeout = config.connect_timeout,
                              .stall_timeout = config.stall_timeout,
                              .total_timeout = time_limit,
                              .max_body = limit};
  if (Status st = net::http_get(url, options, handlers); !st) {
    return fail(with_context(std::move(st).error(), "GET " + url));
  }
  if (status != 200) return fail("GET " + url + ": HTTP " + std::to_string(status));
  return body;
}

// A bare key line can itself decode as base64, so the decoded text is used only when it opens like
// a key file; otherwise the setting goes to parse_public_key unchanged.
Result<MinisignKey> configured_key(const std::string& base64) {
  // The manifest carries the key file base64-encoded; a bare key line is
  // taken as well.
  std::vector<unsigned char> raw(base64.size());
  std::size_t len = 0;
  // sodium_init returns 1 when already initialised, hence the >= 0. Line breaks and spaces are
  // skipped, and with a null end pointer any other stray character fails the decoding.
  if (sodium_init() >= 0 &&
      sodium_base642bin(raw.data(), raw.size(), base64.data(), base64.size(), "\n\r ", &len,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) == 0) {
    std::string text(reinterpret_cast<const char*>(raw.data()), len);
    if (text.starts_with("untrusted comment:")) return parse_public_key(text);
  }
  return parse_public_key(base64);
}

}  // namespace

UpdaterConfig updater_config_from_manifest(const Manifest& manifest, fs::path target) {
  UpdaterConfig config;
  // With no endpoint listed the address stays empty, and check_update then fails before any
  // request.
  if (!manifest.updater.endpoints.empty()) config.endpoint = manifest.updater.endpoints.front();
  config.public_key = manifest.updater.pubkey;
  config.current_version = manifest.version;
  config.target = std::move(target);
  return config;
}

Result<std::optional<AvailableUpdate>> check_update(const UpdaterConfig& config) {
  if (!allowed_address(config.endpoint, config.limits.require_https)) {
    return fail("update endpoint is not https: " + config.endpoint);
  }
  auto text = fetch(config.endpoint, config.max_manifest_size, config.manifest_time_limit, config);
  if (!text) return fail(std::move(text).error());
  auto manifest = read_release_manifest(*text, config.limits);
  if (!manifest) return fail(std::move(manifest).error());
  auto order = compare_versions(manifest->version, config.current_version);
  if (!order) return fail(std::move(order).error());
  // An equal or older version is a success holding an empty optional, not an error. Returning
  // before the platform lookup means such a release need not carry a package for us.
  if (*order <= 0) return std::optional<AvailableUpdate>{};
  auto package = manifest->downloads.find(config.platform);
  if (package == manifest->downloads.end()) {
    return fail("release " + manifest->version + " has no package for " + config.platform);
  }
  return std::optional<AvailableUpdate>(AvailableUpdate{manifest->version, package->second});
}

// With the default settings a 64 MiB package gets 60 + 67108864 / 65536 = 1084 seconds. The
// minimum rate of 1 avoids dividing by zero.
std::chrono::seconds package_time_limit(const UpdaterConfig& config, std::uint64_t size) {
  std::uint64_t rate = std::max<std::uint64_t>(1, config.package_min_rate);
  return config.package_time_floor + std::chrono::seconds(size / rate);
}

Status download_and_install(const UpdaterConfig& config, const AvailableUpdate& update) {
  auto key = configured_key(config.public_key);
  if (!key) return fail(with_context(std::move(key).error(), "updater key"));
  auto signature = parse_signature(update.package.minisig);
  if (!signature) return fail(std::move(signature).error());

  // What the package is, as its signature says, before anything is fetched.
  if (Status ok = verify_trusted_comment(*key, *signature); !ok) {
    return fail(with_context(std::move(ok).error(), "package signature"));
  }
  // The comment's text is read only after its signature has verified, since platform and version
  // are taken from it.
  auto signed_as = read_signed_release(signature->trusted_comment);
  if (!signed_as) return fail(with_context(std::move(signed_as).error(), "package signature"));
  if (signed_as->platform != config.platform) {
    return fail("package is signed for " + signed_as->platform + ", not " + config.platform);
  }
  if (signed_as->version != update.version) {
    return fail("package is signed as version " + signed_as->version + ", the manifest says " +
                update.version);
  }
  auto order = compare_versions(signed_as->version, config.current_version);
  if (!order) return fail(std::move(order).error());
  if (*order <= 0) {
    return fail("package version " + signed_as->version + " is not newer than the running " +
                config.current_version);
  }

  if (!allowed_address(update.package.url, config.limits.require_https)) {
    return fail("package address is not https: " + update.package.url);
  }
  // The size comes from the unsigned manifest, so it is capped before it becomes the download's
  // body limit and stretches its time limit.
  if (update.package.size > config.limits.max_package_size) {
    return fail("package is over the size limit");
  }

  // The folder must take a new file before anything is downloaded.
  if (Status ok = check_replaceable(config.target); !ok) return ok;
  auto file = UpdateFile::create(config.target);
  if (!file) return fail(std::move(file).error());

  auto bytes = fetch(update.package.url, update.package.size,
                     package_time_limit(config, update.package.size), config);
  if (!bytes) return fail(std::move(bytes).error());
  // fetch already refuses a longer body; this catches a shorter one.
  if (bytes->size() != update.package.size) {
    return fail("package has " + std::to_string(bytes->size()) + " bytes, the manifest says " +
                std::to_string(update.package.size));
  }
  // Must stay ahead of probe_program, which starts the downloaded file.
  if (Status ok = verify_signature(*key, *signature, *bytes); !ok) {
    return fail(with_context(std::move(ok).error(), "package signature"));
  }
  if (Status ok = check_program_bytes(*bytes); !ok) return ok;

  if (Status ok = file->write_program(*bytes); !ok) return ok;
  if (Status ok = probe_program(file->path(), signed_as->version, config.probe_time_limit); !ok) {
    return ok;
  }
  return file->install_over(config.target);
}

}  // namespace orlisk
