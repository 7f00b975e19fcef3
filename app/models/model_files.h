// The model files on disk: whether one is present and intact, and fetching
// a missing or damaged one over HTTPS with a SHA-256 check.
//
// A fetch first verifies a file already in place (one Verifying report, no
// network access when it is intact); otherwise it deletes it, streams the
// catalogue address into `<file>.part`, checks the part file's size and
// digest against the catalogue, and only then syncs it and renames it into
// place. Whatever the host announced (a length, or none), a body of another
// size or digest never reaches the model path: the fetch fails and leaves no
// model file behind.
//
// Bounds: no body may pass the catalogue's published size (an announced
// length that differs is refused before any byte is written), and the
// whole download has an overall time limit (600 s). A download that fails
// for any reason removes its part file, so a full disk is given back.
//
//   ModelFiles& files = default_model_files();
//   auto path = files.download_model_with_progress(SttModelSize::Tiny,
//       [](const DownloadProgress& p) { emit(to_json(p)); });
//
// Two fetches of one size never run at once, in one process or in two on
// the same data folder (the part file is held under flock): the second
// waits for the first and then finds its file in place. A file's digest
// verdict, intact or damaged, is kept while its path, size, modification
// time and inode stay the same (the readiness memo): a status call on an
// unchanged file hashes nothing. A file that could not be read is not
// remembered, and a fetch that removes the file forgets its verdict.
//
// Process-wide cell: default_model_files() (the program's catalogue and
// data directory; created on first use, never destroyed). Tests build their
// own ModelFiles with a catalogue and directory of their choosing.
//
// Thread rule: every member may be called from any thread; each call blocks
// and makes its progress reports on the calling thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/config.h"
#include "core/error.h"
#include "core/models/model_catalog.h"

namespace orlisk {

using DownloadReport = std::function<void(const DownloadProgress&)>;

struct ModelFetchOptions {
  std::chrono::seconds connect_timeout{600};
  std::chrono::seconds stall_timeout{600};  // no byte for this long fails it
  std::chrono::seconds total_timeout{600};  // the whole download
};

class ModelFiles {
 public:
  // `dir` is asked anew on every call (the data directory follows the
  // environment).
  explicit ModelFiles(ModelCatalog catalog = model_catalog(),
                      std::function<std::filesystem::path()> dir = models_dir,
                      ModelFetchOptions options = {});
  ModelFiles(const ModelFiles&) = delete;
  ModelFiles& operator=(const ModelFiles&) = delete;

  // Where the model file of `size` lives (whether or not it exists).
  std::filesystem::path model_path(SttModelSize size) const;

  // True only when the file exists and its digest matches the catalogue.
  // Never creates anything.
  bool is_model_ready(SttModelSize size);

  // The path of an intact model file, fetched first when needed; no reports.
  // Errors: ModelError (Io, Download, ChecksumMismatch).
  Result<std::filesystem::path> ensure_model_file(SttModelSize size);

  // As ensure_model_file, reporting progress through `report`.
  Result<std::filesystem::path> download_model_with_progress(SttModelSize size,
                                                             const DownloadReport& report);

  // Implementation details follow.
 private:
  struct FileStamp {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const FileStamp&) const = default;
  };
  // The stamp of the file at `path`, read from the open descriptor `fd` of
  // that file when one is given; nullopt when it cannot be read.
  static std::optional<FileStamp> stamp_of(const std::filesystem::path& path, int fd = -1);
  // The verdict of one hashing of a file: success, or the digest mismatch.
  struct Verdict {
    FileStamp stamp;
    std::optional<Error> mismatch;
  };

  class PartFile;
  Result<std::filesystem::path> fetch(SttModelSize size, const DownloadReport* report);
  // Streams the body into the part file and checks its length against the
  // catalogue; the part file stays where it is.
  Status download(const ModelCatalogEntry& entry, PartFile& part, const DownloadReport* report);
  // verify_model_sha256 against the catalogue, answered from the memo when
  // the file is unchanged since it was last hashed.
  Status verify(SttModelSize size, const std::filesystem::path& path);
  // Keeps a hashing's verdict on the file of `stamp`; a read failure (or no
  // stamp) forgets instead.
  void remember(SttModelSize size, const std::optional<FileStamp>& stamp, const Status& result);
  void forget(SttModelSize size);

  // Constant after construction.
  const ModelCatalog catalog_;
  const std::function<std::filesystem::path()> dir_;
  const ModelFetchOptions options_;

  // State below is protected by mu_.
  std::mutex mu_;
  std::condition_variable idle_;     // a size stopped being fetched
  std::array<bool, 4> fetching_{};   // a fetch of that size runs
  std::array<std::optional<Verdict>, 4> known_{};
};

// The program's instance: model_catalog() in models_dir().
ModelFiles& default_model_files();
// `files` when given, else the program's instance behind a handle that
// never deletes it (for services that take their ModelFiles by shared_ptr).
std::shared_ptr<ModelFiles> model_files_or_default(std::shared_ptr<ModelFiles> files);

// Test hook: the catalogue default_model_files() is made with, so that a
// whole-program test can serve the models from 127.0.0.1. Only before its
// first use; returns false (and changes nothing) after it.
bool test_set_default_model_catalog(ModelCatalog catalog);

// Shorthands on default_model_files(), under the catalogue's own names.
bool is_model_ready(SttModelSize size);
Result<std::filesystem::path> ensure_model_file(SttModelSize size);
Result<std::filesystem::path> download_model_with_progress(SttModelSize size,
                                                           const DownloadReport& report);

}  // namespace orlisk
