#include "app/update/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sodium.h>

#include "app/lib/manifest.h"
#include "app/update/minisign.h"
#include "core/posix_file.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

bool allowed_address(std::string_view url, bool require_https) {
  if (url.starts_with("https://") && url.size() > 8) return true;
  return !require_https && url.starts_with("http://") && url.size() > 7;
}

// GETs `url` into memory, refusing bodies over `limit` bytes.
Result<std::string> fetch(const std::string& url, std::uint64_t limit,
                          const HttpGetOptions& options) {
  std::string body;
  long status = 0;
  HttpGetHandlers handlers;
  handlers.on_head = [&](long code, std::uint64_t announced) -> Status {
    status = code;
    if (code != 200) return fail("HTTP " + std::to_string(code));
    if (announced > limit) {
      return fail("answer of " + std::to_string(announced) + " bytes is over the limit");
    }
    return {};
  };
  handlers.on_body = [&](std::string_view bytes) -> Status {
    if (body.size() + bytes.size() > limit) return fail("answer is over the limit");
    body.append(bytes);
    return {};
  };
  if (Status st = http_get(url, options, handlers); !st) {
    return fail(with_context(std::move(st).error(), "GET " + url));
  }
  if (status != 200) return fail("GET " + url + ": HTTP " + std::to_string(status));
  return body;
}

Result<MinisignKey> configured_key(const std::string& base64) {
  // The manifest carries the key file base64-encoded; a bare key line is
  // taken as well.
  std::vector<unsigned char> raw(base64.size());
  std::size_t len = 0;
  if (sodium_init() >= 0 &&
      sodium_base642bin(raw.data(), raw.size(), base64.data(), base64.size(), "\n\r ", &len,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) == 0) {
    std::string text(reinterpret_cast<const char*>(raw.data()), len);
    if (text.starts_with("untrusted comment:")) return parse_public_key(text);
  }
  return parse_public_key(base64);
}

// A temporary file beside `target`, removed again unless released.
class TempBeside {
 public:
  static Result<TempBeside> create(const fs::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += ".update-XXXXXX";
    std::string pattern = (target.parent_path() / name).string();
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      return fail("cannot write in " + target.parent_path().string() + ": " +
                  std::strerror(errno));
    }
    return TempBeside(fd, pattern);
  }
  TempBeside(TempBeside&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
  ~TempBeside() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void release() { path_.clear(); }

 private:
  TempBeside(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

Status failed_io(std::string_view what, const std::string& path, int err) {
  return fail(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

UpdaterConfig updater_config_from_manifest(const Manifest& manifest, fs::path target) {
  UpdaterConfig config;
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
  auto text = fetch(config.endpoint, config.max_manifest_size, config.http);
  if (!text) return fail(std::move(text).error());
  auto manifest = read_release_manifest(*text, config.limits);
  if (!manifest) return fail(std::move(manifest).error());
  auto order = compare_versions(manifest->version, config.current_version);
  if (!order) return fail(std::move(order).error());
  if (*order <= 0) return std::optional<AvailableUpdate>{};
  auto package = manifest->downloads.find(config.platform);
  if (package == manifest->downloads.end()) {
    return fail("release " + manifest->version + " has no package for " + config.platform);
  }
  return std::optional<AvailableUpdate>(AvailableUpdate{manifest->version, package->second});
}

Status download_and_install(const UpdaterConfig& config, const AvailableUpdate& update) {
  auto key = configured_key(config.public_key);
  if (!key) return fail(with_context(std::move(key).error(), "updater key"));
  auto signature = parse_signature(update.package.minisig);
  if (!signature) return fail(std::move(signature).error());
  if (!allowed_address(update.package.url, config.limits.require_https)) {
    return fail("package address is not https: " + update.package.url);
  }
  if (update.package.size > config.limits.max_package_size) {
    return fail("package is over the size limit");
  }

  // The folder must take a new file before anything is downloaded.
  auto temp = TempBeside::create(config.target);
  if (!temp) return fail(std::move(temp).error());

  auto bytes = fetch(update.package.url, update.package.size, config.http);
  if (!bytes) return fail(std::move(bytes).error());
  if (bytes->size() != update.package.size) {
    return fail("package has " + std::to_string(bytes->size()) + " bytes, the manifest says " +
                std::to_string(update.package.size));
  }
  if (Status ok = verify_signature(*key, *signature, *bytes); !ok) {
    return fail(with_context(std::move(ok).error(), "package signature"));
  }

  if (int err = write_all(temp->fd(), *bytes); err != 0) {
    return failed_io("write", temp->path(), err);
  }
  if (::fchmod(temp->fd(), 0755) != 0) return failed_io("chmod", temp->path(), errno);
  if (::fsync(temp->fd()) != 0) return failed_io("sync", temp->path(), errno);
  if (temp->close() != 0) return failed_io("close", temp->path(), errno);
  if (::rename(temp->path().c_str(), config.target.c_str()) != 0) {
    return failed_io("replace", config.target.string(), errno);
  }
  temp->release();
  sync_directory(config.target.parent_path());
  return {};
}

}  // namespace orlisk
