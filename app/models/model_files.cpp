#include "app/models/model_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/net/http_get.h"
#include "core/posix_file.h"

namespace orlisk {

namespace {

namespace fs = std::filesystem;

std::size_t index_of(SttModelSize size) { return static_cast<std::size_t>(size); }

std::string http_status_text(long status) {
  std::string_view phrase;
  switch (status) {
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    default: break;
  }
  std::string text = std::to_string(status);
  if (!phrase.empty()) {
    text += ' ';
    text += phrase;
  }
  return text;
}

// The part file: the model path with its extension replaced by "part".
fs::path part_path(const fs::path& model) {
  fs::path p = model;
  p.replace_extension("part");
  return p;
}

}  // namespace

// The part file, held under an exclusive flock for the whole download, so a
// second process (two instances on one data folder) waits for the first
// instead of writing into the same file. Whatever is not committed is
// removed again: a failed download, a full disk above all, leaves nothing.
class ModelFiles::PartFile {
 public:
  // Opens and locks `path`, waiting for another holder to let go. The lock
  // counts only while the path still names the locked file: a holder that
  // renamed or removed it has finished, so the path is opened afresh.
  static Result<PartFile> lock(const fs::path& path) {
    for (;;) {
      UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
      if (fd.get() < 0) return fail(model_io_error(errno));
      int rc;
      do rc = ::flock(fd.get(), LOCK_EX);
      while (rc != 0 && errno == EINTR);
      if (rc != 0) return fail(model_io_error(errno));
      struct stat held {}, named {};
      if (::fstat(fd.get(), &held) != 0) return fail(model_io_error(errno));
      if (::stat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
          named.st_dev == held.st_dev) {
        // Whatever an earlier, broken attempt left here starts over.
        if (::ftruncate(fd.get(), 0) != 0) return fail(model_io_error(errno));
        return PartFile(ReplacementFile(std::move(fd), path));
      }
    }
  }

  Status write(std::string_view bytes) {
    if (Status s = file_.write(bytes); !s) return fail(model_io_error(s.error().kind));
    return {};
  }

  const fs::path& path() const { return file_.path(); }

  // Syncs the file and renames it over `target` (replace_file's way,
  // core/posix_file.h): no reader ever sees the model path missing or half
  // written. Returns the stamp of the file now at `target`, read from the
  // descriptor, so it is the file this process wrote and checked. The lock
  // stays until this object goes.
  Result<std::optional<FileStamp>> commit(const fs::path& target) {
    if (Status s = file_.replace(target); !s) return fail(model_io_error(s.error().kind));
    return stamp_of(target, file_.fd());
  }

 private:
  explicit PartFile(ReplacementFile file) : file_(std::move(file)) {}
  // Removed unless committed, while still locked: nobody else writes it.
  ReplacementFile file_;
};

ModelFiles::ModelFiles(ModelCatalog catalog, std::function<fs::path()> dir,
                       ModelFetchOptions options)
    : catalog_(std::move(catalog)), dir_(std::move(dir)), options_(options) {}

fs::path ModelFiles::model_path(SttModelSize size) const {
  return dir_() / catalog_[index_of(size)].file_name;
}

std::optional<ModelFiles::FileStamp> ModelFiles::stamp_of(const fs::path& path, int fd) {
  struct stat st {};
  if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st)) != 0) return std::nullopt;
  return FileStamp{path, static_cast<std::uintmax_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                       st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

Status ModelFiles::verify(SttModelSize size, const fs::path& path) {
  const std::size_t i = index_of(size);
  // Stamp before hashing: a change made while the hash runs gives a new
  // stamp, so the memo can never vouch for content it did not see.
  auto stamp = stamp_of(path);
  {
    std::lock_guard lock(mu_);
    if (stamp && known_[i] && known_[i]->stamp == *stamp) {
      if (known_[i]->mismatch) return fail(*known_[i]->mismatch);
      return {};
    }
  }
  auto result = verify_model_sha256(path, catalog_[i].sha256);
  remember(size, stamp, result);
  return result;
}

void ModelFiles::remember(SttModelSize size, const std::optional<FileStamp>& stamp,
                          const Status& result) {
  std::lock_guard lock(mu_);
  std::optional<Verdict>& known = known_[index_of(size)];
  if (stamp && result) {
    known = Verdict{*stamp, std::nullopt};
  } else if (stamp && result.error().kind == static_cast<int>(ModelErrorKind::ChecksumMismatch)) {
    known = Verdict{*stamp, result.error()};
  } else {
    // A file that could not be read may read next time.
    known.reset();
  }
}

void ModelFiles::forget(SttModelSize size) {
  std::lock_guard lock(mu_);
  known_[index_of(size)].reset();
}

bool ModelFiles::is_model_ready(SttModelSize size) {
  fs::path path = model_path(size);
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return false;
  return verify(size, path).has_value();
}

Result<fs::path> ModelFiles::ensure_model_file(SttModelSize size) { return fetch(size, nullptr); }

Result<fs::path> ModelFiles::download_model_with_progress(SttModelSize size,
                                                          const DownloadReport& report) {
  return fetch(size, &report);
}

Result<fs::path> ModelFiles::fetch(SttModelSize size, const DownloadReport* report) {
  const std::size_t i = index_of(size);
  // One fetch per size at a time, so two callers never write one part file.
  // The flag (rather than a mutex held throughout) keeps is_model_ready and
  // fetches of other sizes free to run meanwhile.
  {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [&] { return !fetching_[i]; });
    fetching_[i] = true;
  }
  struct Release {
    ModelFiles* self;
    std::size_t i;
    ~Release() {
      {
        std::lock_guard lock(self->mu_);
        self->fetching_[i] = false;
      }
      self->idle_.notify_all();
    }
  } release{this, i};

  auto say = [&](const DownloadProgress& p) {
    if (report) (*report)(p);
  };
  const fs::path dir = dir_();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(model_io_error(ec));
  const fs::path path = dir / catalog_[i].file_name;

  // An intact file is answered without writing anything, so a read-only
  // data folder with its models in place still works.
  if (fs::exists(fs::status(path, ec))) {
    say(verifying_progress());
    if (verify(size, path)) return path;
  }

  auto part = PartFile::lock(part_path(path));
  if (!part) return fail(std::move(part).error());
  // While this process waited for the lock another one may have finished
  // the same download; the damaged file seen above is answered from the
  // memo, not hashed twice.
  if (fs::exists(fs::status(path, ec))) {
    if (verify(size, path)) {
      say(verifying_progress());
      return path;
    }
    if (!fs::remove(path, ec) && ec) return fail(model_io_error(ec));
  }
  forget(size);

  const ModelCatalogEntry& entry = catalog_[i];
  if (auto s = download(entry, *part, report); !s) return fail(std::move(s).error());

  // The digest is checked on the part file, before it takes the model's
  // place: a failure leaves the model path empty and the part file goes
  // with `part`.
  say(verifying_progress());
  if (auto s = verify_model_sha256(part->path(), entry.sha256); !s) {
    return fail(std::move(s).error());
  }
  auto placed = part->commit(path);
  if (!placed) return fail(std::move(placed).error());
  remember(size, *placed, {});
  return path;
}

Status ModelFiles::download(const ModelCatalogEntry& entry, PartFile& part,
                            const DownloadReport* report) {
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  net::HttpGetHandlers handlers;
  handlers.on_head = [&](long status, std::uint64_t announced) -> Status {
    if (status < 200 || status > 299) {
      return fail(model_download_error("HTTP " + http_status_text(status) + " for " + entry.url));
    }
    if (announced != 0 && announced != entry.bytes) {
      return fail(model_size_error(entry.bytes, announced));
    }
    total = announced;
    if (report) (*report)(downloading_progress(0, total));
    return {};
  };
  handlers.on_body = [&](std::string_view bytes) -> Status {
    if (Status s = part.write(bytes); !s) return s;
    downloaded += bytes.size();
    if (report) (*report)(downloading_progress(downloaded, total));
    return {};
  };
  net::HttpGetOptions http;
  http.connect_timeout = options_.connect_timeout;
  http.stall_timeout = options_.stall_timeout;
  http.total_timeout = options_.total_timeout;
  http.max_body = entry.bytes;
  if (auto s = net::http_get(entry.url, http, handlers); !s) {
    if (s.error().kind == net::kHttpTooLarge) return fail(model_size_error(entry.bytes, {}));
    if (s.error().kind == net::kHttpTransport) {
      return fail(model_download_error(s.error().message));
    }
    return s;
  }
  // A host that announces no length ends the body by closing the
  // connection, which looks the same as a complete answer: the length is
  // the catalogue's or the body is refused.
  if (downloaded != entry.bytes) return fail(model_short_body_error(entry.bytes, downloaded));
  return {};
}

namespace {

// The catalogue of the program's instance; set only before it is made.
std::mutex g_default_catalog_mu;
std::optional<ModelCatalog> g_default_catalog;
bool g_default_files_made = false;

ModelFiles* make_default_model_files() {
  std::lock_guard lock(g_default_catalog_mu);
  g_default_files_made = true;
  return new ModelFiles(g_default_catalog ? *g_default_catalog : model_catalog());
}

}  // namespace

ModelFiles& default_model_files() {
  // Never destroyed: detached threads may still use it while the process exits.
  static ModelFiles* files = make_default_model_files();
  return *files;
}

std::shared_ptr<ModelFiles> model_files_or_default(std::shared_ptr<ModelFiles> files) {
  if (files) return files;
  return std::shared_ptr<ModelFiles>(&default_model_files(), [](ModelFiles*) {});
}

bool test_set_default_model_catalog(ModelCatalog catalog) {
  std::lock_guard lock(g_default_catalog_mu);
  if (g_default_files_made) return false;
  g_default_catalog = std::move(catalog);
  return true;
}

bool is_model_ready(SttModelSize size) { return default_model_files().is_model_ready(size); }

Result<fs::path> ensure_model_file(SttModelSize size) {
  return default_model_files().ensure_model_file(size);
}

Result<fs::path> download_model_with_progress(SttModelSize size, const DownloadReport& report) {
  return default_model_files().download_model_with_progress(size, report);
}

}  // namespace orlisk
