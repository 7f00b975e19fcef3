/*
 * Checks how SttRouter chooses between the local engine and the cloud client, and what it
 * remembers from one recording to the next: the measured local speed for each model size and the
 * month in which the cloud quota ran out. Most tests build a Rig, which joins a real CloudStt
 * talking to a scripted HTTP server with a scripted local engine and clocks the test controls. A
 * test queues the answers first, then routes a recording, then looks at the transcript, the call
 * counts and the log. The last test uses a blocking engine to show that settings calls return
 * during a run.
 */
#include "app/stt/router/stt_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <vector>

#include "app/cloud/cloud_error.h"
#include "support/log_capture.h"
#include "support/script_http_server.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::ScriptHttpServer;

constexpr const char* kTokenVar = "ORLISK_TEST_ROUTER_TOKEN";
// The router is given the duration separately, so these few samples can stand for a recording of 1
// second or of 70. They must not be empty, since an empty recording reaches neither engine.
const std::vector<std::int16_t> kSamples(1600, 100);
const std::string kQuota = R"({"error":{"code":"quota_exceeded"}})";

// The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
ScriptedReply cloud_ok(const std::string& text) { return {200, R"({"text":")" + text + R"("})"}; }
ScriptedReply cloud_fail(const std::string& body) { return {500, body, "text/plain"}; }

// A monotonic clock that moves only when the test engine runs.
struct FakeClock {
  std::atomic<std::int64_t> ns{1'000'000'000};
  std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns.load()));
  }
};

// A local engine that answers from a script and takes the scripted time.
class ScriptedLocal : public LocalEngine {
 public:
  // The clock is kept by reference and must outlive the engine.
  explicit ScriptedLocal(FakeClock& clock) : clock_(clock) {}
  void push(Result<Transcript> r, std::chrono::milliseconds run_time = 100ms) {
    script_.push_back({std::move(r), run_time});
  }
  void set_config(const SttConfig& c) override { configs.push_back(c); }
  Status ensure_model() override { return {}; }
  Result<Transcript> transcribe_local(std::span<const std::int16_t>) override {
    // Counted before the script is looked at, so a run nobody scripted still shows up in the count
    // as well as failing.
    ++calls;
    if (script_.empty()) return fail("no scripted local answer");
    // The entry is moved into a local pair first; the bindings therefore stay valid after
    // pop_front.
    auto [r, t] = std::move(script_.front());
    script_.pop_front();
    // The clock moves for failed answers too. The router reads the same clock around the call, so
    // the run time it measures is exactly the scripted one.
    clock_.ns += std::chrono::nanoseconds(t).count();
    return r;
  }
  bool model_loaded() const override { return true; }
  // Its runs take place on the caller's thread, within the call.
  bool end_for_exit(std::chrono::milliseconds) override { return true; }
  int calls = 0;
  std::vector<SttConfig> configs;

 private:
  FakeClock& clock_;
  std::deque<std::pair<Result<Transcript>, std::chrono::milliseconds>> script_;
};

Result<Transcript> local_ok(const std::string& text) {
  return Transcript{text, "ru", TranscriptSource::Local};
}
Result<Transcript> local_fail(const std::string& msg) { return fail(msg); }

// Everything one router test needs, wired in the constructor. A rig must stay where it was built,
// because the router's clock functions capture its address. The token is passed through a
// process-wide environment variable, so building a second rig changes what the first one would
// read from it.
struct Rig {
  explicit Rig(bool avx2, bool token = true, SttConfig stt = {},
               std::optional<std::string> base = std::nullopt) {
    if (token) {
      setenv(kTokenVar, "sk-router", 1);
    } else {
      unsetenv(kTokenVar);
    }
    std::random_device rd;
    CloudClientOptions opts;
    opts.token = {kTokenVar, "com.orlisk.test.router." + std::to_string(rd()), "stt_proxy_token"};
    // Pauses the client takes through this hook return at once, so no test waits in real time.
    opts.test_sleep = [](std::chrono::milliseconds) {};
    // Leaving base out means the rig's own server, not a missing base. A test that wants no base
    // has to set it afterwards with update_cloud_settings.
    cloud = std::make_shared<CloudStt>(LanguageHint::Ru, base ? base : server.base_url(), "whisper-1", opts);
    local = std::make_shared<ScriptedLocal>(clock);
    RouterOptions ro;
    ro.avx2 = avx2;
    ro.monotonic = [this] { return clock.now(); };
    ro.utc_now = [this] { return utc; };
    router = std::make_unique<SttRouter>(local, cloud, stt, ro);
  }
  std::size_t cloud_calls() const { return server.requests().size(); }

  // Members are destroyed in reverse order: the router goes first, and the clock and server
  // outlive the engines that use them.
  ScriptHttpServer server;
  FakeClock clock;
  // One minute before April in UTC, so a single step of one minute crosses the month boundary.
  std::chrono::system_clock::time_point utc =
      std::chrono::sys_days(std::chrono::year(2025) / 3 / 31) + 23h + 59min;
  std::shared_ptr<CloudStt> cloud;
  std::shared_ptr<ScriptedLocal> local;
  std::unique_ptr<SttRouter> router;
};

// Walks the routing rules row by row. With both engines usable, a recording of up to 60000 ms goes
// local first, and a longer one or quality mode goes to the cloud first. If the first choice fails
// the other is tried, and after a cloud-first start a local failure leads to a second cloud
// request.
TEST(SttRouter, RoutingTable) {
  struct Case {
    const char* name;
    bool token;
    bool avx2;
    bool quality;
    std::uint64_t duration_ms;
    // Answers are used in order. An empty list means that engine must not be reached, which the
    // call counts below confirm.
    std::vector<Result<Transcript>> local;
    std::vector<ScriptedReply> cloud;
    std::string expected;  // the transcript text, or the error's outermost message
    bool ok;
    // Compared only when ok is true; failing rows leave it value-initialised.
    TranscriptSource source;
    int local_calls;
    std::size_t cloud_calls;
    std::vector<std::string> warnings;
  };
  const std::string no_avx2(kNoAvx2Message);
  // Take the row where cloud and local fail and the cloud then answers: 70000 ms is over the
  // limit, so the cloud gets the first request and replies 500, the local run fails, and the
  // second request brings the text. That makes 1 local call, 2 cloud calls and two warnings, in
  // that order.
  const Case cases[] = {
      {"offline: local", false, true, false, 1000, {local_ok("локально")}, {},
       "локально", true, TranscriptSource::Local, 1, 0, {}},
      {"offline: local error returned", false, true, false, 1000, {local_fail("whisper inference failed")}, {},
       "whisper inference failed", false, {}, 1, 0, {}},
      {"offline without AVX2: nothing runs", false, false, false, 1000, {}, {},
       no_avx2, false, {}, 0, 0, {}},
      {"60000 ms goes local first", true, true, false, 60000, {local_ok("локально")}, {},
       "локально", true, TranscriptSource::Local, 1, 0, {}},
      {"60001 ms goes to the cloud first", true, true, false, 60001, {}, {cloud_ok("облако")},
       "облако", true, TranscriptSource::Cloud, 0, 1, {}},
      {"quality mode goes to the cloud first", true, true, true, 1000, {}, {cloud_ok("облако")},
       "облако", true, TranscriptSource::Cloud, 0, 1, {}},
      {"no AVX2: cloud alone, its error unchanged", true, false, false, 1000, {}, {cloud_fail("boom")},
       "cloud HTTP 500: boom", false, {}, 0, 1, {}},
      {"no AVX2: cloud alone, quality off and short", true, false, false, 1000, {}, {cloud_ok("облако")},
       "облако", true, TranscriptSource::Cloud, 0, 1, {}},
      {"local fails, cloud answers", true, true, false, 1000, {local_fail("whisper inference failed")},
       {cloud_ok("облако")}, "облако", true, TranscriptSource::Cloud, 1, 1,
       {"local STT failed; trying cloud"}},
      {"local fails, cloud fails: cloud error", true, true, false, 1000,
       {local_fail("whisper inference failed")}, {cloud_fail("second")}, "cloud HTTP 500: second", false,
       {}, 1, 1, {"local STT failed; trying cloud"}},
      {"cloud fails, local answers", true, true, true, 1000, {local_ok("локально")}, {cloud_fail("first")},
       "локально", true, TranscriptSource::Local, 1, 1, {"cloud STT unavailable; falling back to local"}},
      {"cloud fails, local fails, cloud answers", true, true, false, 70000,
       {local_fail("failed to load whisper context")}, {cloud_fail("first"), cloud_ok("облако")},
       "облако", true, TranscriptSource::Cloud, 1, 2,
       {"cloud STT unavailable; falling back to local", "local STT failed; trying cloud"}},
      {"cloud fails, local fails, cloud fails again", true, true, true, 1000,
       {local_fail("failed to load whisper context")}, {cloud_fail("first"), cloud_fail("second")},
       "cloud HTTP 500: second", false, {}, 1, 2,
       {"cloud STT unavailable; falling back to local", "local STT failed; trying cloud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row keeps warnings of earlier rows out of the count.
    test::LogCapture logs("warn");
    SttConfig stt;
    stt.quality_mode = c.quality;
    Rig rig(c.avx2, c.token, stt);
    for (const auto& r : c.local) rig.local->push(r);
    for (const auto& r : c.cloud) rig.server.push(r);
    auto t = rig.router->route_transcription(kSamples, c.duration_ms);
    // A mismatch here ends the whole test, because the checks below depend on which kind of result
    // came back.
    ASSERT_EQ(t.has_value(), c.ok) << (t ? t->text : t.error().chain());
    if (t) {
      EXPECT_EQ(t->text, c.expected);
      EXPECT_EQ(t->source, c.source);
    } else {
      EXPECT_EQ(t.error().outermost(), c.expected);
    }
    EXPECT_EQ(rig.local->calls, c.local_calls);
    EXPECT_EQ(rig.cloud_calls(), c.cloud_calls);
    std::vector<std::string> router_warnings;
    // Only the router's own lines are counted, so a warning logged elsewhere does not upset the
    // comparison.
    for (const auto& line : logs.matching("orlisk_lib::stt::router")) router_warnings.push_back(line);
    // The sizes must match before the loop below may index both lists.
    ASSERT_EQ(router_warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_NE(router_warnings[i].find(c.warnings[i]), std::string::npos) << router_warnings[i];
    }
  }
}

// A local run that takes more than twice the length of the audio is tried again in the cloud. If
// that retry fails, the slow local text is still returned, with a warning, instead of an error.
TEST(SttRouter, SlowLocalRunIsRetriedInTheCloud) {
  struct Case {
    const char* name;
    std::chrono::milliseconds run_time;
    std::vector<ScriptedReply> cloud;
    std::string text;
    TranscriptSource source;
    bool warned;
  };
  // The audio is 5000 ms long, so the limit is 10000 ms. A run of exactly 10000 ms is kept, while
  // 10001 ms causes one request.
  const Case cases[] = {
      {"exactly twice the audio", 10000ms, {}, "локально", TranscriptSource::Local, false},
      {"one millisecond more", 10001ms, {cloud_ok("облако")}, "облако", TranscriptSource::Cloud, false},
      {"retry fails", 10001ms, {cloud_fail("boom")}, "локально", TranscriptSource::Local, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture logs("warn");
    Rig rig(true);
    rig.local->push(local_ok("локально"), c.run_time);
    for (const auto& r : c.cloud) rig.server.push(r);
    auto t = rig.router->route_transcription(kSamples, 5000);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, c.text);
    EXPECT_EQ(t->source, c.source);
    EXPECT_EQ(rig.cloud_calls(), c.cloud.size());
    // The local run is measured even when the cloud's text replaced it.
    auto rtf = rig.router->perf_snapshot().at(SttModelSize::Small);
    ASSERT_TRUE(rtf);
    // Run time over audio length: 10000 / 5000 = 2.0, and 10001 / 5000 = 2.0002.
    EXPECT_FLOAT_EQ(*rtf, static_cast<float>(c.run_time.count()) / 5000.0f);
    auto warned = logs.matching("cloud STT fallback after slow local failed; using local result");
    ASSERT_EQ(warned.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_NE(warned[0].find("inference_ms=10001"), std::string::npos) << warned[0];
    }
  }
}

// The run takes 12 times the audio length, far past the retry limit, but without a token there is
// no cloud to ask.
TEST(SttRouter, SlowLocalRunIsNotRetriedOffline) {
  Rig rig(true, false);
  rig.local->push(local_ok("локально"), 60000ms);
  auto t = rig.router->route_transcription(kSamples, 5000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->source, TranscriptSource::Local);
  EXPECT_EQ(rig.cloud_calls(), 0u);
}

// The speed memo holds run time divided by audio length, one slot per model size. The steps build
// on each other: later expectations use the values left by earlier runs.
TEST(SttRouter, SpeedMemoWeightsAndSlots) {
  Rig rig(true, false);
  // An ASSERT inside this lambda leaves only the lambda, not the test.
  auto run = [&](std::chrono::milliseconds t, std::uint64_t duration_ms) {
    rig.local->push(local_ok("x"), t);
    ASSERT_TRUE(rig.router->route_transcription(kSamples, duration_ms));
  };
  // Recordings under 4000 ms are not measured, so the memo stays empty at 3999.
  run(1000ms, 3999);
  EXPECT_EQ(rig.router->perf_snapshot(), PerfRtf{});
  run(2000ms, 4000);
  // The first measurement is stored as it is: 2000 / 4000 = 0.5.
  EXPECT_EQ(rig.router->perf_snapshot().small, 0.5f);
  run(4000ms, 4000);
  // Later ones are blended, 0.3 for the new value and 0.7 for the old: 0.3 * 1.0 + 0.7 * 0.5 =
  // 0.65.
  EXPECT_FLOAT_EQ(*rig.router->perf_snapshot().small, 0.3f * 1.0f + 0.7f * 0.5f);

  // A failed local run teaches nothing.
  rig.local->push(local_fail("whisper inference failed"), 9000ms);
  EXPECT_FALSE(rig.router->route_transcription(kSamples, 4000));
  EXPECT_FLOAT_EQ(*rig.router->perf_snapshot().small, 0.65f);

  // The slot follows the configured size as soon as a settings save queues it.
  SttConfig tiny;
  tiny.model = SttModelSize::Tiny;
  rig.router->apply_stt_config(tiny);
  ASSERT_EQ(rig.local->configs.size(), 1u);
  EXPECT_EQ(rig.local->configs[0], tiny);
  run(1500ms, 6000);
  auto memo = rig.router->perf_snapshot();
  // 1500 / 6000 = 0.25 lands in the tiny slot unblended, since that slot was empty, and the small
  // slot keeps its 0.65.
  EXPECT_EQ(memo.tiny, 0.25f);
  EXPECT_FLOAT_EQ(*memo.small, 0.65f);
}

// The second seed has no tiny value, so 0.2 survives, while medium goes from 1.5 to 1.1.
TEST(SttRouter, SeedPerfOverwritesOnlyPresentValues) {
  Rig rig(true, false);
  rig.router->seed_perf({.tiny = 0.2f, .medium = 1.5f});
  rig.router->seed_perf({.base = 0.4f, .medium = 1.1f});
  EXPECT_EQ(rig.router->perf_snapshot(), (PerfRtf{.tiny = 0.2f, .base = 0.4f, .medium = 1.1f}));
}

// The refusal comes on a cloud-first recording and the local engine then answers. That is the path
// that marks the month, after which the cloud counts as unavailable until the UTC month changes.
TEST(SttRouter, QuotaRefusalKeepsTheCloudOffForTheMonth) {
  test::LogCapture logs("warn");
  Rig rig(true);
  rig.server.push({429, kQuota});
  rig.local->push(local_ok("локально"));
  auto t = rig.router->route_transcription(kSamples, 70000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->source, TranscriptSource::Local);
  EXPECT_FALSE(rig.router->cloud_available());
  auto memo = logs.matching("cloud quota exhausted; routing locally for the rest of the month");
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_NE(memo[0].find(R"(month="2025-03")"), std::string::npos) << memo[0];

  // The rest of the month: local only, no request, no second warning.
  rig.local->push(local_ok("снова"));
  ASSERT_TRUE(rig.router->route_transcription(kSamples, 70000));
  // Still the one refused request: at 70000 ms the recording would have gone to the cloud first
  // had the month not been marked.
  EXPECT_EQ(rig.cloud_calls(), 1u);

  // One minute later it is April in UTC.
  rig.utc += 1min;
  EXPECT_TRUE(rig.router->cloud_available());
  rig.server.push(cloud_ok("облако"));
  auto april = rig.router->route_transcription(kSamples, 70000);
  ASSERT_TRUE(april);
  EXPECT_EQ(april->source, TranscriptSource::Cloud);
  // The count is still one over the whole test, so neither the second March recording nor the
  // April one logged it again.
  EXPECT_EQ(logs.matching("cloud quota exhausted").size(), 1u);
}

// When the local engine fails and the cloud fallback's quota refusal is the
// answer, the refusal is returned and the month is not marked.
TEST(SttRouter, QuotaRefusalReturnedAfterALocalFailureLeavesTheMemoAlone) {
  test::LogCapture logs("warn");
  Rig rig(true);
  rig.local->push(local_fail("whisper inference failed"));
  rig.server.push({429, kQuota});
  auto t = rig.router->route_transcription(kSamples, 1000);
  ASSERT_FALSE(t);
  // The quota error reaches the caller with its kind intact, so it can be told apart from other
  // cloud failures.
  EXPECT_EQ(cloud_error_kind(t.error()), CloudError::QuotaExceeded);
  EXPECT_TRUE(rig.router->cloud_available());
  EXPECT_TRUE(logs.matching("cloud quota exhausted").empty());
}

// Without AVX2 there is no local engine to turn to, so the refusal is returned and later
// recordings may still ask the cloud.
TEST(SttRouter, QuotaRefusalWithoutAvx2LeavesTheMemoAlone) {
  Rig rig(false);
  rig.server.push({429, kQuota});
  auto t = rig.router->route_transcription(kSamples, 1000);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(), "cloud monthly quota exceeded");
  EXPECT_EQ(rig.local->calls, 0);
  EXPECT_TRUE(rig.router->cloud_available());
}

// The cloud is available only with a token, with strict offline off and with a base that is more
// than white space and slashes.
TEST(SttRouter, CloudAvailability) {
  struct Case {
    const char* name;
    std::optional<std::string> base;  // "SERVER": the test server
    bool token;
    bool strict_offline;
    bool available;
  };
  const Case cases[] = {
      {"configured", "SERVER", true, false, true},
      {"strict offline", "SERVER", true, true, false},
      {"no token", "SERVER", false, false, false},
      {"no base", std::nullopt, true, false, false},
      {"white space base", "  \t ", true, false, false},
      {"slash base", "/", true, false, false},
      {"slashes base", " /// ", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SttConfig stt;
    stt.strict_offline = c.strict_offline;
    // The placeholder base is replaced before anything is routed. The server's address is known
    // only once the rig exists, and the rows without a base need the explicit update.
    Rig probe(true, c.token, stt, "http://127.0.0.1:9");
    std::optional<std::string> base = c.base;
    if (base == "SERVER") base = probe.server.base_url();
    probe.router->update_cloud_settings(base, "whisper-1");
    EXPECT_EQ(probe.router->cloud_available(), c.available);
    // Unavailable means every recording goes local, with no request.
    probe.local->push(local_ok("локально"));
    // Both engines have an answer ready, so the source of the transcript shows which way the
    // recording went.
    probe.server.push(cloud_ok("облако"));
    auto t = probe.router->route_transcription(kSamples, 70000);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->source, c.available ? TranscriptSource::Cloud : TranscriptSource::Local);
  }
}

// Each saved configuration takes effect on the next call. After strict offline is lifted, quality
// mode sends even a 1000 ms recording to the cloud.
TEST(SttRouter, SwitchesChangeAtOnce) {
  Rig rig(true);
  SttConfig stt;
  stt.strict_offline = true;
  rig.router->apply_stt_config(stt);
  EXPECT_FALSE(rig.router->cloud_available());
  stt.strict_offline = false;
  stt.quality_mode = true;
  rig.router->apply_stt_config(stt);
  rig.server.push(cloud_ok("облако"));
  auto t = rig.router->route_transcription(kSamples, 1000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->source, TranscriptSource::Cloud);
}

TEST(SttRouter, UpdateCloudSettingsReachesTheNextRequest) {
  Rig rig(true);
  ScriptHttpServer other;
  // The trailing slash checks that the new base still leads to a working request path.
  rig.router->update_cloud_settings(other.base_url() + "/", "large-v3");
  other.push(cloud_ok("облако"));
  auto t = rig.router->route_transcription(kSamples, 70000);
  ASSERT_TRUE(t);
  ASSERT_EQ(other.requests().size(), 1u);
  // The second multipart field carries the model name, so the new model arrived together with the
  // new base.
  EXPECT_EQ(test::parse_multipart(other.requests()[0]).at(1).data, "large-v3");
  EXPECT_EQ(rig.cloud_calls(), 0u);
}

// A local engine that holds its own lock for a whole run (as a model
// download or a long recognition does) until the test lets it go.
class BlockingLocal : public LocalEngine {
 public:
  void set_config(const SttConfig&) override {}
  Status ensure_model() override { return {}; }
  Result<Transcript> transcribe_local(std::span<const std::int16_t>) override {
    std::lock_guard lock(engine_mu_);
    // A promise can be set only once, so this engine serves a single run. It is set under the
    // lock, which tells the test that the engine is already busy.
    entered.set_value();
    release_.get_future().wait();
    return Transcript{"готово", "ru", TranscriptSource::Local};
  }
  bool model_loaded() const override { return true; }
  // Free once no run holds the engine's lock.
  bool end_for_exit(std::chrono::milliseconds limit) override {
    // Waits up to limit for a run to let go of the lock, which is why the mutex has to be a timed
    // one.
    std::unique_lock lock(engine_mu_, limit);
    return lock.owns_lock();
  }
  void release() { release_.set_value(); }
  std::promise<void> entered;

 private:
  std::timed_mutex engine_mu_;
  std::promise<void> release_;
};

// If the router held a lock of its own across the local run, the settings calls below would block,
// and release would never be reached.
TEST(SttRouter, SettingsCallsNeverWaitForTheLocalEngine) {
  unsetenv(kTokenVar);
  auto local = std::make_shared<BlockingLocal>();
  CloudClientOptions opts;
  opts.token = {kTokenVar, "com.orlisk.test.router.blocking", "stt_proxy_token"};
  auto cloud = std::make_shared<CloudStt>(LanguageHint::Ru, std::nullopt, "whisper-1", opts);
  RouterOptions ro;
  ro.avx2 = true;
  SttRouter router(local, cloud, SttConfig{}, ro);
  // Gives the snapshot a known value to return while the engine is busy.
  router.seed_perf({.small = 0.5f});

  auto entered = local->entered.get_future();
  // The async policy forces a separate thread. A deferred task would start only at get, and the
  // wait for entered would never end.
  auto worker = std::async(std::launch::async,
                           [&] { return router.route_transcription(kSamples, 8000); });
  entered.wait();
  // The engine is busy; each of these must come back while it stays busy.
  EXPECT_EQ(router.perf_snapshot().small, 0.5f);
  SttConfig stt;
  stt.model = SttModelSize::Base;
  router.apply_stt_config(stt);
  router.seed_perf({.tiny = 0.1f});
  EXPECT_FALSE(router.cloud_available());
  router.update_cloud_settings("http://127.0.0.1:9", "whisper-1");
  // Shows that the run was still going when the calls above had returned. The checks before
  // release are EXPECT, not ASSERT: leaving early would destroy the future, whose destructor waits
  // for a worker nobody has released.
  EXPECT_EQ(worker.wait_for(0s), std::future_status::timeout);
  local->release();
  auto t = worker.get();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "готово");
}

}  // namespace
}  // namespace orlisk
