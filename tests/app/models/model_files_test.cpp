#include "app/models/model_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/digest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using test::HttpConnection;
using test::HttpRequest;
using test::TempDir;
using test::TestHttpServer;
using test::read_file;

// Deterministic bytes, large enough for several reads of 64 KiB.
std::string model_bytes(std::size_t n = 300'000, unsigned seed = 7) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// How the test server answers a model request.
enum class Mode {
  Normal,             // Content-Length and the body
  NoLength,           // chunked, no Content-Length
  MoreThanAnnounced,  // announces half the body, then sends it all (chunked)
  ShortNoLength,      // no length, half the body, then the connection closes
  NotFound,           // 404
  StallHead,          // accepts, never answers
  StallBody,          // sends the head and part of the body, then nothing
  RedirectToHttp,     // 302 to a plain-http address
  Endless,            // no length, bytes until the client goes away
  FourTimesLonger,    // announces four times the body's length
  Trickle,            // the right length, one byte every 100 ms
  Gated,              // the body once `gate` opens
};

std::string chunk(std::string_view bytes) {
  std::ostringstream out;
  out << std::hex << bytes.size() << "\r\n" << bytes << "\r\n";
  return out.str();
}

// A model host on 127.0.0.1 and a ModelFiles whose catalogue points at it.
struct ModelHost {
  std::string body = model_bytes();
  std::atomic<Mode> mode{Mode::Normal};
  std::atomic<bool> gate{false};
  std::atomic<int> waiting_at_gate{0};
  TestHttpServer server{[this](const HttpRequest& req, HttpConnection& c) { serve(req, c); }};
  TempDir tmp;
  fs::path dir = tmp.path() / "data" / "models";

  ModelCatalog catalog(std::string digest = {}) const {
    if (digest.empty()) digest = test::sha256_hex(body);
    ModelCatalog cat;
    for (auto size : kAllSttModelSizes) {
      std::string name = "ggml-" + std::string(wire_name(size)) + "-test.bin";
      cat[static_cast<std::size_t>(size)] = {size, name, server.url("/m/" + name), digest,
                                             body.size()};
    }
    return cat;
  }
  std::unique_ptr<ModelFiles> files(std::string digest = {},
                                    std::chrono::seconds stall = std::chrono::seconds(600),
                                    std::chrono::seconds total = std::chrono::seconds(600)) const {
    ModelFetchOptions options;
    options.stall_timeout = stall;
    options.total_timeout = total;
    return std::make_unique<ModelFiles>(catalog(std::move(digest)), [d = dir] { return d; },
                                        options);
  }
  std::size_t model_requests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.target.starts_with("/m/");
    return n;
  }

  void serve(const HttpRequest& req, HttpConnection& c) {
    if (!req.target.starts_with("/m/")) {
      c.respond(200, "elsewhere");
      return;
    }
    switch (mode.load()) {
      case Mode::Normal:
        c.respond(200, body, {"Content-Type: application/octet-stream"});
        break;
      case Mode::NoLength:
      case Mode::MoreThanAnnounced: {
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n";
        if (mode == Mode::MoreThanAnnounced) {
          head += "Content-Length: " + std::to_string(body.size() / 2) + "\r\n";
        }
        if (!c.write(head + "\r\n")) return;
        for (std::size_t at = 0; at < body.size(); at += 50'000) {
          if (!c.write(chunk(std::string_view(body).substr(at, 50'000)))) return;
        }
        c.write("0\r\n\r\n");
        break;
      }
      case Mode::ShortNoLength:
        c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2));
        break;
      case Mode::NotFound:
        c.respond(404, "no such file");
        break;
      case Mode::StallHead:
        c.wait_for_stop();
        break;
      case Mode::StallBody:
        c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1000));
        c.wait_for_stop();
        break;
      case Mode::RedirectToHttp:
        c.respond(302, "", {"Location: " + server.url("/plain")});
        break;
      case Mode::Endless: {
        if (!c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        const std::string block(65536, 'x');
        while (c.write(block)) {
        }
        break;
      }
      case Mode::FourTimesLonger:
        c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size() * 4) + "\r\n\r\n" + body);
        c.wait_for_stop(std::chrono::seconds(5));
        break;
      case Mode::Trickle:
        if (!c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n")) {
          return;
        }
        for (char b : body) {
          if (!c.write(std::string_view(&b, 1)) || c.wait_for_stop(std::chrono::milliseconds(100))) {
            return;
          }
        }
        break;
      case Mode::Gated:
        ++waiting_at_gate;
        while (!gate.load()) {
          if (c.wait_for_stop(std::chrono::milliseconds(10))) return;
        }
        c.respond(200, body);
        break;
    }
  }
};

std::vector<DownloadProgress> collect(ModelFiles& files, SttModelSize size,
                                      Result<fs::path>* result) {
  std::vector<DownloadProgress> reports;
  *result = files.download_model_with_progress(
      size, [&](const DownloadProgress& p) { reports.push_back(p); });
  return reports;
}

// Checks the shape of a download's reports: optional leading Verifying,
// Downloading at 0, one per read with growing counts, a final Verifying.
void expect_download_reports(const std::vector<DownloadProgress>& reports, bool leading_verify,
                             std::uint64_t body_size, std::uint64_t announced) {
  std::size_t i = 0;
  if (leading_verify) {
    ASSERT_GT(reports.size(), i);
    EXPECT_EQ(reports[i++], verifying_progress());
  }
  ASSERT_GT(reports.size(), i + 2);
  EXPECT_EQ(reports[i++], (DownloadProgress{DownloadPhase::Downloading, 0, announced, 0}));
  std::uint64_t last = 0;
  for (; i + 1 < reports.size(); ++i) {
    const auto& p = reports[i];
    EXPECT_EQ(p.phase, DownloadPhase::Downloading);
    EXPECT_GT(p.downloaded_bytes, last);
    EXPECT_EQ(p.total_bytes, announced);
    std::uint64_t want = announced == 0 ? 0 : std::min<std::uint64_t>(99, p.downloaded_bytes * 100 / announced);
    EXPECT_EQ(p.percent, want);
    last = p.downloaded_bytes;
  }
  EXPECT_EQ(last, body_size);
  EXPECT_EQ(reports.back(), verifying_progress());
}

TEST(ModelFiles, IntactFileIsVerifiedOnceWithoutNetwork) {
  ModelHost host;
  auto files = host.files();
  fs::create_directories(host.dir);
  write_file(files->model_path(SttModelSize::Base), host.body);

  Result<fs::path> result;
  auto reports = collect(*files, SttModelSize::Base, &result);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(*result, host.dir / "ggml-base-test.bin");
  EXPECT_EQ(reports, std::vector<DownloadProgress>{verifying_progress()});
  EXPECT_EQ(host.model_requests(), 0u);
}

TEST(ModelFiles, DamagedFileIsReplaced) {
  ModelHost host;
  auto files = host.files();
  fs::create_directories(host.dir);
  const fs::path path = files->model_path(SttModelSize::Small);
  write_file(path, "not a model");
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Small));

  Result<fs::path> result;
  auto reports = collect(*files, SttModelSize::Small, &result);
  ASSERT_TRUE(result) << result.error().message;
  expect_download_reports(reports, true, host.body.size(), host.body.size());
  EXPECT_EQ(read_file(path), host.body);
  EXPECT_FALSE(fs::exists(host.dir / "ggml-small-test.part"));
  EXPECT_TRUE(files->is_model_ready(SttModelSize::Small));
  EXPECT_EQ(host.model_requests(), 1u);
}

TEST(ModelFiles, MissingFileIsDownloadedIntoMissingDirectories) {
  ModelHost host;
  auto files = host.files();
  Result<fs::path> result;
  auto reports = collect(*files, SttModelSize::Tiny, &result);
  ASSERT_TRUE(result) << result.error().message;
  expect_download_reports(reports, false, host.body.size(), host.body.size());
  EXPECT_EQ(read_file(*result), host.body);
}

TEST(ModelFiles, BodyLengthCases) {
  struct Case {
    Mode mode;
    std::uint64_t announced;
  };
  ModelHost host;
  const Case cases[] = {
      {Mode::NoLength, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    host.mode = c.mode;
    auto files = host.files();
    fs::remove_all(host.dir);
    Result<fs::path> result;
    auto reports = collect(*files, SttModelSize::Tiny, &result);
    ASSERT_TRUE(result) << result.error().message;
    expect_download_reports(reports, false, host.body.size(), c.announced);
    EXPECT_EQ(read_file(*result), host.body);
  }
}

// The catalogue's published size bounds every body: an endless body does
// not fill the data folder, a host announcing four times the real length
// does not get its bytes moved into place, a host that announces no length
// and closes half way leaves no damaged model where the model belongs, and
// no part file stays.
TEST(ModelFiles, BodyOtherThanThePublishedSizeIsRefusedAndLeavesNothing) {
  struct Case {
    const char* name;
    Mode mode;
    std::string error;
  };
  ModelHost host;
  const std::string n = std::to_string(host.body.size());
  const Case cases[] = {
      {"endless body", Mode::Endless, "size mismatch: expected " + n + " bytes, the server sent more"},
      {"four times the length announced", Mode::FourTimesLonger,
       "size mismatch: expected " + n + " bytes, the server announced " +
           std::to_string(host.body.size() * 4)},
      {"half the length announced", Mode::MoreThanAnnounced,
       "size mismatch: expected " + n + " bytes, the server announced " +
           std::to_string(host.body.size() / 2)},
      {"half the body without a length", Mode::ShortNoLength,
       "size mismatch: expected " + n + " bytes, the server sent " +
           std::to_string(host.body.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.mode = c.mode;
    fs::remove_all(host.dir);
    auto files = host.files();
    Result<fs::path> result;
    auto reports = collect(*files, SttModelSize::Tiny, &result);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.error);
    EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::SizeMismatch));
    EXPECT_TRUE(fs::is_empty(host.dir)) << "a part or model file was left";
    for (const auto& p : reports) EXPECT_LE(p.downloaded_bytes, host.body.size());
  }
}

// A small file system of its own (tmpfs) where the test may mount one; else
// a file-size limit on this process, which fails writes the same way.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& dir, std::size_t room) : dir_(dir) {
    fs::create_directories(dir);
    std::string options = "size=" + std::to_string(room);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = room;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FullDisk() {
    if (mounted_) {
      ::umount2(dir_.c_str(), MNT_DETACH);
    } else {
      ::setrlimit(RLIMIT_FSIZE, &saved_);
      std::signal(SIGXFSZ, old_handler_);
    }
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
  rlimit saved_{};
  void (*old_handler_)(int) = SIG_DFL;
};

// A full data folder gives its space back: the part file goes.
TEST(ModelFiles, FullDiskIsAnIoErrorAndGivesTheSpaceBack) {
  ModelHost host;
  fs::create_directories(host.dir);
  auto files = host.files();
  Result<fs::path> result;
  bool mounted = false;
  {
    FullDisk disk(host.dir, 128 * 1024);
    mounted = disk.mounted();
    result = files->ensure_model_file(SttModelSize::Tiny);
    EXPECT_TRUE(fs::is_empty(host.dir)) << "the part file was left";
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Io));
  EXPECT_EQ(result.error().message, mounted ? "failed to read model file: No space left on device"
                                            : "failed to read model file: File too large");
}

// A slow but moving body ends at the download's overall limit.
TEST(ModelFiles, SlowBodyEndsAtTheOverallLimit) {
  ModelHost host;
  host.mode = Mode::Trickle;
  auto files = host.files({}, std::chrono::seconds(600), std::chrono::seconds(1));
  auto started = std::chrono::steady_clock::now();
  auto result = files->ensure_model_file(SttModelSize::Tiny);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Download));
  EXPECT_TRUE(result.error().message.starts_with("download failed: ")) << result.error().message;
  EXPECT_NE(result.error().message.find("timed out"), std::string::npos) << result.error().message;
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_TRUE(fs::is_empty(host.dir));
}

// A second process on the same data folder waits for a running download
// and gets its file (it does not join it and fail with "failed to read
// model file: No such file or directory"). Two ModelFiles stand for the two
// processes: they share only the folder, and flock sets their open files
// against each other as it does between processes.
TEST(ModelFiles, SecondProcessWaitsForARunningDownloadAndSucceeds) {
  ModelHost host;
  host.mode = Mode::Gated;
  auto first = host.files();
  auto second = host.files();
  Result<fs::path> first_result, second_result;
  std::vector<DownloadProgress> second_reports;
  std::thread a([&] { first_result = first->ensure_model_file(SttModelSize::Tiny); });
  for (int i = 0; i < 500 && host.waiting_at_gate == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(host.waiting_at_gate, 1);
  std::thread b([&] { second_reports = collect(*second, SttModelSize::Tiny, &second_result); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(host.model_requests(), 1u) << "the second one did not wait";
  host.gate = true;
  a.join();
  b.join();
  ASSERT_TRUE(first_result) << first_result.error().message;
  ASSERT_TRUE(second_result) << second_result.error().message;
  EXPECT_EQ(*second_result, *first_result);
  EXPECT_EQ(read_file(*second_result), host.body);
  EXPECT_EQ(second_reports, std::vector<DownloadProgress>{verifying_progress()});
  EXPECT_EQ(host.model_requests(), 1u);
  EXPECT_FALSE(fs::exists(host.dir / "ggml-tiny-test.part"));
}

TEST(ModelFiles, NotFoundLeavesNoFiles) {
  ModelHost host;
  host.mode = Mode::NotFound;
  auto files = host.files();
  Result<fs::path> result;
  auto reports = collect(*files, SttModelSize::Medium, &result);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "download failed: HTTP 404 Not Found for " + host.server.url("/m/ggml-medium-test.bin"));
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Download));
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(fs::is_empty(host.dir));
}

// A body whose digest is not the catalogue's is checked before it takes
// the model's place: nothing is left at the model path, and the next fetch
// downloads again.
TEST(ModelFiles, DigestMismatchLeavesNoModelFile) {
  ModelHost host;
  const std::string wrong(64, 'a');
  auto files = host.files(wrong);
  Result<fs::path> result;
  auto reports = collect(*files, SttModelSize::Tiny, &result);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "sha256 mismatch: expected " + wrong + ", got " + test::sha256_hex(host.body));
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::ChecksumMismatch));
  expect_download_reports(reports, false, host.body.size(), host.body.size());
  EXPECT_TRUE(fs::is_empty(host.dir)) << "a part or model file was left";
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));

  auto again = files->ensure_model_file(SttModelSize::Tiny);
  EXPECT_FALSE(again);
  EXPECT_EQ(host.model_requests(), 2u);
}

// A damaged file at the model path is hashed once: status calls answer
// from the memo until its size, modification time or inode changes. (The
// file is mended in place with its old stamp to show that no call hashed
// it; a new modification time gets it hashed again.)
TEST(ModelFiles, ADamagedFileIsNotHashedAgainUntilItChanges) {
  ModelHost host;
  auto files = host.files();
  fs::create_directories(host.dir);
  const fs::path path = files->model_path(SttModelSize::Tiny);
  std::string damaged = host.body;
  damaged[10] = static_cast<char>(damaged[10] ^ 0x5a);
  write_file(path, damaged);
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));

  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(10);
    f.put(host.body[10]);
  }
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));
  }

  timespec later[2] = {before.st_atim, before.st_mtim};
  later[1].tv_sec += 5;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_TRUE(files->is_model_ready(SttModelSize::Tiny));
}

TEST(ModelFiles, UpperCaseCatalogueDigestMatches) {
  ModelHost host;
  std::string upper = test::sha256_hex(host.body);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto files = host.files(upper);
  auto result = files->ensure_model_file(SttModelSize::Base);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(files->is_model_ready(SttModelSize::Base));
}

TEST(ModelFiles, StalledServerFailsAfterStallTimeout) {
  const Mode modes[] = {Mode::StallHead, Mode::StallBody};
  for (Mode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    ModelHost host;
    host.mode = mode;
    auto files = host.files({}, std::chrono::seconds(1));
    auto result = files->ensure_model_file(SttModelSize::Tiny);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Download));
    EXPECT_TRUE(result.error().message.starts_with("download failed: ")) << result.error().message;
    EXPECT_FALSE(fs::exists(files->model_path(SttModelSize::Tiny)));
  }
}

TEST(ModelFiles, RedirectToPlainHttpIsRefused) {
  ModelHost host;
  host.mode = Mode::RedirectToHttp;
  auto files = host.files();
  auto result = files->ensure_model_file(SttModelSize::Tiny);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Download));
  EXPECT_TRUE(result.error().message.starts_with("download failed: ")) << result.error().message;
  for (const auto& r : host.server.requests()) EXPECT_NE(r.target, "/plain");
  EXPECT_FALSE(fs::exists(files->model_path(SttModelSize::Tiny)));
}

// Two fetches of one size download it once: they never write the same part
// file at once.
TEST(ModelFiles, ConcurrentFetchesOfOneSizeDownloadOnce) {
  ModelHost host;
  auto files = host.files();
  std::vector<std::thread> threads;
  std::vector<Result<fs::path>> results(4);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = files->ensure_model_file(SttModelSize::Tiny); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(read_file(*r), host.body);
  }
  EXPECT_EQ(host.model_requests(), 1u);
}

TEST(ModelFiles, ReadinessMemoFollowsTheFileStamp) {
  ModelHost host;
  auto files = host.files();
  const fs::path path = files->model_path(SttModelSize::Tiny);
  ASSERT_TRUE(files->ensure_model_file(SttModelSize::Tiny));

  // Same size, inode and modification time: the memo answers, no hashing.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(10);
    f.put('\x5a');
  }
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_TRUE(files->is_model_ready(SttModelSize::Tiny));

  // A new modification time: hashed again, and the damage is seen.
  timespec later[2] = {before.st_atim, before.st_mtim};
  later[1].tv_sec += 5;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));
  // The memo now holds the damage under the new time: restoring the old
  // time does not bring the success back.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));
}

TEST(ModelFiles, ReadinessOfMissingDirectoryCreatesNothing) {
  ModelHost host;
  auto files = host.files();
  EXPECT_FALSE(files->is_model_ready(SttModelSize::Tiny));
  EXPECT_FALSE(fs::exists(host.dir.parent_path()));
}

TEST(ModelFiles, DirectoryThatCannotBeMadeIsAnIoError) {
  ModelHost host;
  // The data directory's place is taken by a file.
  fs::create_directories(host.dir.parent_path().parent_path());
  write_file(host.dir.parent_path(), "a file");
  auto files = host.files();
  auto result = files->ensure_model_file(SttModelSize::Tiny);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to read model file: Not a directory");
  EXPECT_EQ(result.error().kind, static_cast<int>(ModelErrorKind::Io));
  EXPECT_EQ(host.model_requests(), 0u);
}

}  // namespace
}  // namespace orlisk
