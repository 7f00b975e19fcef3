// The model step against a model host on 127.0.0.1: the events a page sees
// for a download, an intact file, a missing or damaged one, and two starts
// at once.
#include "app/onboarding/model_setup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/models/model_files.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "support/app_runner.h"
#include "support/digest.h"
#include "support/engine_parts.h"
#include "support/event_recorder.h"
#include "support/http_server.h"
#include "support/lock_probe.h"
#include "support/log_capture.h"
#include "support/settings_change.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Event names and payloads are written out as a page receives them, so a change to either shows up
// here.
constexpr const char* kComplete = "model-download-complete";
constexpr const char* kProgress = "model-download-progress";
constexpr const char* kTestProgress = "onboarding-test-progress";
constexpr const char* kOk = R"({"ok":true,"error":null})";
constexpr const char* kLoading =
    R"({"phase":"loading_model","level":0.0,"remaining_secs":0,"hint":"Подготовка модели для распознавания…"})";

// A linear congruential generator with a fixed seed: the same length gives the same bytes, and so
// the same digest, in every rig. The unsigned arithmetic wraps by definition.
std::string model_bytes(std::size_t n) {
  std::string s(n, '\0');
  unsigned x = 11;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the lowest bits of such a generator repeat after short periods.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

enum class Serve { Whole, Damaged, NotFound, Gated, NoLength };

// A model host serving the tiny model in small writes (so the client reads
// it hundreds of times), the program's state with a stand-in engine, and
// the downloads under test with a catalogue whose digest the test chose.
struct Rig {
  // Sent 4096 bytes at a time, this takes 367 writes (366 full ones and 864 bytes). It is also
  // more than one MiB and less than two, which the test without a length relies on.
  std::string body = model_bytes(1'500'000);
  std::atomic<Serve> serve{Serve::Whole};
  std::mutex gate_mu;
  std::condition_variable gate_cv;
  bool gate_open = false;
  // Declared after the body, the mode and the gate, which its handler uses. Members are destroyed
  // in reverse order, so the server goes first.
  test::TestHttpServer server{[this](const test::HttpRequest& r, test::HttpConnection& c) {
    answer(r, c);
  }};
  test::TempDir tmp;
  fs::path dir = tmp.path() / "models";
  std::shared_ptr<ModelFiles> files;
  std::shared_ptr<test::StandInLocalEngine> engine = std::make_shared<test::StandInLocalEngine>();
  std::shared_ptr<AppState> state;
  test::EventRecorder events;

  explicit Rig(bool avx2 = true) {
    ModelCatalog cat;
    for (auto size : kAllSttModelSizes) {
      const std::string name = std::string(wire_name(size)) + ".bin";
      // Every size shares one digest and length but has its own address, so whichever size is
      // configured could be served.
      cat[static_cast<std::size_t>(size)] = {size, name, server.url("/" + name), test::sha256_hex(body),
                                             body.size()};
    }
    files = std::make_shared<ModelFiles>(cat, [d = dir] { return d; });
    AppConfig config = default_config();
    config.stt.model = SttModelSize::Tiny;
    auto router = std::make_shared<SttRouter>(engine, nullptr, config.stt,
                                              RouterOptions{.avx2 = avx2});
    state = std::make_shared<AppState>(config, nullptr, router, false);
  }
  // Runs before any member is destroyed, so a handler parked at the gate is let go before the
  // server is taken down.
  ~Rig() { open_gate(); }

  // The spawner is a parameter so that a test can refuse the thread the work would run on.
  ModelDownloads downloads(DetachedSpawner spawn = spawn_detached) {
    return ModelDownloads(events.sink(), {.files = files, .spawn = std::move(spawn)});
  }
  // Writes any bytes under the catalogue's name for the tiny model, so a test can plant a good
  // file or a damaged one.
  void install(std::string_view bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / "tiny.bin", std::ios::binary) << bytes;
  }
  void open_gate() {
    {
      std::lock_guard lock(gate_mu);
      gate_open = true;
    }
    gate_cv.notify_all();
  }
  std::size_t model_requests() const { return server.requests().size(); }

  void answer(const test::HttpRequest&, test::HttpConnection& c) {
    const Serve mode = serve.load();
    if (mode == Serve::NotFound) {
      c.respond(404, "no such file");
      return;
    }
    std::string bytes = body;
    // Flips bits of one byte in the middle and leaves the length alone, so the digest is what
    // gives the damage away.
    if (mode == Serve::Damaged) bytes[bytes.size() / 2] ^= 0x5a;
    // Without a length the body simply ends when the connection closes.
    const std::string length =
        mode == Serve::NoLength ? "" : "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
    if (!c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n")) return;
    bool held = false;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
      // Gated: the first write past the middle waits for the gate.
      if (mode == Serve::Gated && !held && at >= bytes.size() / 2) {
        // The first offset at or past 750000 is 184 * 4096 = 753664, so about 50 % has gone out
        // when the handler stops. `held` makes it stop once.
        held = true;
        std::unique_lock lock(gate_mu);
        // Has no time limit: whoever chooses Gated must open the gate, and the rig's destructor
        // does so at the latest.
        gate_cv.wait(lock, [&] { return gate_open; });
      }
      // A failed write means the client has gone, so the rest is dropped. substr shortens the last
      // piece by itself.
      if (!c.write(std::string_view(bytes).substr(at, 4096))) return;
    }
  }
};

// The percentages of the "downloading" reports, in order, and how many
// "verifying" reports came.
struct ProgressSeen {
  std::vector<int> percents;
  int verifying = 0;
};

ProgressSeen progress_of(const test::EventRecorder& events) {
  ProgressSeen seen;
  for (const auto& p : events.payloads(kProgress)) {
    auto j = ordered_json::parse(p);
    // Looks at the raw text to pin the first key; 20 is the length of that prefix.
    EXPECT_EQ(p.substr(0, 20), R"({"downloaded_bytes":)");
    if (j["phase"] == "verifying") {
      // Kept apart from the percentages, since its 100 would hide whether the download itself
      // stops at 99.
      ++seen.verifying;
      EXPECT_EQ(j["percent"], 100);
    } else {
      seen.percents.push_back(j["percent"].get<int>());
    }
  }
  return seen;
}

TEST(ModelStatus, ReportsTheConfiguredSize) {
  Rig rig;
  EXPECT_EQ(to_json(get_model_status(*rig.state, *rig.files)).dump(),
            R"({"ready":false,"model":"tiny","filename":"tiny.bin"})");
  rig.install(rig.body);
  EXPECT_EQ(to_json(get_model_status(*rig.state, *rig.files)).dump(),
            R"({"ready":true,"model":"tiny","filename":"tiny.bin"})");
  // Nothing is installed for the medium size, so the answer turns to not ready. The status follows
  // the settings of the moment, not those the rig began with.
  test::change_settings(*rig.state, [](AppConfig& c) { c.stt.model = SttModelSize::Medium; });
  EXPECT_EQ(to_json(get_model_status(*rig.state, *rig.files)).dump(),
            R"({"ready":false,"model":"medium","filename":"medium.bin"})");
}

// The status hashes the model file without holding AppState: with a file of
// some hundred megabytes, a tray click does not wait seconds for the lock.
TEST(ModelStatus, HashingALargeFileLeavesTheStateFree) {
  Rig rig;
  test::make_sparse_file(rig.dir / "tiny.bin", std::uintmax_t{256} << 20);
  test::LockProbe p = test::probe_lock_during(*rig.state, [&] {
    EXPECT_FALSE(get_model_status(*rig.state, *rig.files).ready);
  });
  // If the hash were quicker than this, the short waits checked next would prove nothing about the
  // lock.
  ASSERT_GT(p.work, std::chrono::milliseconds(150)) << "the hash was too quick to show anything";
  EXPECT_LT(p.longest_wait, std::chrono::milliseconds(50)) << "hashing took " << p.work.count() << " ms";
}

// Follows one download from start to end. All the download reports come first, then one loading
// report, then the completion, which has to wait for the engine's load.
TEST(ModelDownload, ProgressThenLoadThenCompletion) {
  Rig rig;
  test::LogCapture log("info");
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));

  const auto names = rig.events.names();
  // Stops the test here if events are missing, as the indexing below counts back from the end.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[names.size() - 2], kTestProgress);
  EXPECT_EQ(names.back(), kComplete);
  // Written as i + 2 < size rather than i < size - 2, which would wrap around for a short list.
  for (std::size_t i = 0; i + 2 < names.size(); ++i) EXPECT_EQ(names[i], kProgress) << i;
  EXPECT_EQ(rig.events.payloads(kTestProgress), std::vector<std::string>{kLoading});
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  EXPECT_EQ(rig.engine->loads.load(), 1);
  EXPECT_TRUE(rig.files->is_model_ready(SttModelSize::Tiny));
  EXPECT_TRUE(log.matching("whisper warmup").empty());
}

// The client reads the body hundreds of times; the page hears of each
// whole percent once.
TEST(ModelDownload, OneProgressEventPerWholePercent) {
  Rig rig;
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));

  ProgressSeen seen = progress_of(rig.events);
  EXPECT_EQ(seen.verifying, 1);
  ASSERT_FALSE(seen.percents.empty());
  EXPECT_EQ(seen.percents.front(), 0);
  // The last byte does not show as 100: that figure belongs to the verifying report, so a page
  // cannot take an unchecked file for a finished one.
  EXPECT_EQ(seen.percents.back(), 99);
  // Looks for a neighbouring pair whose left value is greater than or equal to the right one.
  // Finding none means the list rises strictly.
  EXPECT_TRUE(std::ranges::adjacent_find(seen.percents, std::greater_equal<>()) ==
              seen.percents.end())
      << "percentages repeat or go back";
  // At most 100 values from 0 to 99 and one verifying report.
  EXPECT_LE(rig.events.payloads(kProgress).size(), 101u);
}

// With no announced length the percentage stays 0; the page still hears of
// each MiB.
TEST(ModelDownload, WithoutALengthOneProgressEventPerMiB) {
  Rig rig;
  rig.serve = Serve::NoLength;
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  std::vector<std::uint64_t> mib;
  for (const auto& p : rig.events.payloads(kProgress)) {
    auto j = ordered_json::parse(p);
    if (j["phase"] != "downloading") continue;
    EXPECT_EQ(j["total_bytes"], 0);
    EXPECT_EQ(j["percent"], 0);
    // Integer division by 1048576: the 1500000 bytes end inside the second MiB, so the quotients
    // are 0 and 1, and each may appear once.
    mib.push_back(j["downloaded_bytes"].get<std::uint64_t>() / (1024 * 1024));
  }
  EXPECT_EQ(mib, (std::vector<std::uint64_t>{0, 1}));  // 1.5 MB
}

TEST(ModelDownload, FailuresEndWithTheModelErrorText) {
  struct Case {
    const char* name;
    Serve serve;
    std::string error_start;
  };
  // Its digest also holds for the rigs in the loop, because model_bytes gives the same bytes each
  // time.
  Rig probe;  // for the addresses only
  const Case cases[] = {
      {"404", Serve::NotFound, "download failed: HTTP 404 Not Found for http://127.0.0.1:"},
      {"damaged", Serve::Damaged, "sha256 mismatch: expected " + test::sha256_hex(probe.body) + ", got "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.serve = c.serve;
    auto downloads = rig.downloads();
    downloads.start_model_download(rig.state);
    ASSERT_TRUE(rig.events.wait_for(kComplete));
    auto result = ordered_json::parse(rig.events.payloads(kComplete).at(0));
    EXPECT_EQ(result.begin().key(), "ok");
    EXPECT_EQ(result["ok"], false);
    // Compares the start alone, since the port and the digest of the received bytes follow it.
    EXPECT_TRUE(result["error"].get<std::string>().starts_with(c.error_start)) << result.dump();
    // A failed download must stop before the loading step, so neither its report nor a load may
    // happen.
    EXPECT_TRUE(rig.events.payloads(kTestProgress).empty());
    EXPECT_EQ(rig.engine->loads.load(), 0);
  }
}

TEST(ModelDownload, AnIntactFileIsOnlyLoaded) {
  Rig rig;
  rig.install(rig.body);
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  // The completion is the sole event: with a good file there is neither a progress nor a loading
  // report, though the engine is still loaded.
  EXPECT_EQ(rig.events.names(), std::vector<std::string>{kComplete});
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  EXPECT_EQ(rig.engine->loads.load(), 1);
  EXPECT_EQ(rig.model_requests(), 0u);
}

TEST(ModelDownload, ADamagedFileIsFetchedAgain) {
  Rig rig;
  // The file exists but its digest is wrong, so being present is not enough to skip the download.
  rig.install("not the model");
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  EXPECT_EQ(rig.model_requests(), 1u);
  EXPECT_EQ(rig.events.payloads(kTestProgress), std::vector<std::string>{kLoading});
}

// The processor check stops the load and not the download. The page still gets the loading report
// and a good completion, because the file itself is in order.
TEST(ModelDownload, WithoutAvx2NothingIsLoaded) {
  Rig rig(/*avx2=*/false);
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  EXPECT_EQ(rig.events.payloads(kTestProgress), std::vector<std::string>{kLoading});
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  EXPECT_EQ(rig.engine->loads.load(), 0);
}

TEST(ModelDownload, AFailedLoadIsLoggedAndTheFileStillCounts) {
  Rig rig;
  // The file downloads and verifies, and only the engine refuses it. That goes to the log, while
  // the page is told that the model is there.
  rig.engine->load = [] { return Status(fail("failed to load whisper context")); };
  test::LogCapture log("info");
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  EXPECT_EQ(rig.events.payloads(kComplete), std::vector<std::string>{kOk});
  auto lines = log.matching("whisper warmup after download failed");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("orlisk_lib::onboarding"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("error=failed to load whisper context"), std::string::npos) << lines[0];
}

TEST(ModelDownload, ASecondStartJoinsTheRunningDownload) {
  Rig rig;
  rig.serve = Serve::Gated;
  auto downloads = rig.downloads();
  downloads.start_model_download(rig.state);
  // Half the body has arrived when the second start comes.
  ASSERT_TRUE(test::wait_until([&] {
    for (const auto& p : rig.events.payloads(kProgress)) {
      // The server stops at about 50 %, so 40 is sure to be reached while the download cannot
      // finish. That keeps the first download running for the second start.
      if (ordered_json::parse(p)["percent"].get<int>() >= 40) return true;
    }
    return false;
  }));
  downloads.start_model_download(rig.state);
  rig.open_gate();
  ASSERT_TRUE(rig.events.wait_for(kComplete));
  // The second start must not open a connection of its own.
  EXPECT_EQ(rig.model_requests(), 1u);
  // A late second completion would follow within moments.
  EXPECT_FALSE(rig.events.wait_for(kComplete, 2, std::chrono::milliseconds(500)));
  EXPECT_EQ(progress_of(rig.events).verifying, 1);

  // Once it has ended, a start runs again: the file is intact, so a warm-up.
  downloads.start_model_download(rig.state);
  // The first completion is still on record, so the new one is the second.
  ASSERT_TRUE(rig.events.wait_for(kComplete, 2));
  EXPECT_EQ(rig.model_requests(), 1u);
}

TEST(ModelDownload, AThreadThatCannotStartEndsTheDownload) {
  Rig rig;
  test::LogCapture log("info");
  // Never calls the function it is given, as when the system has no thread to spare.
  auto refuse = [](std::string, std::function<void()>) -> Status {
    return fail("Resource temporarily unavailable");
  };
  auto downloads = rig.downloads(refuse);
  downloads.start_model_download(rig.state);
  // Read without waiting: with no thread to run on, the failure has to be reported before the call
  // returns.
  EXPECT_EQ(rig.events.payloads(kComplete),
            std::vector<std::string>{
                R"({"ok":false,"error":"download failed: could not start a thread: Resource temporarily unavailable"})"});
  EXPECT_EQ(log.matching("failed to start the model thread").size(), 1u);

  // An intact file is still reported good: the engine loads it on first use.
  rig.install(rig.body);
  downloads.start_model_download(rig.state);
  // Index 1 is the second start's completion, the first being the failure above.
  EXPECT_EQ(rig.events.payloads(kComplete).at(1), kOk);
  // Neither start got as far as the server.
  EXPECT_EQ(rig.model_requests(), 0u);
}

}  // namespace
}  // namespace orlisk
