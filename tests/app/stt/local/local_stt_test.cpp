#include "app/stt/local/local_stt.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "app/models/model_files.h"
#include "app/platform/cpu.h"
#include "app/stt/local/local_params.h"
#include "core/unicode.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kShared = ORLISK_SHARED_DIR;
const fs::path kTinyModel = kShared / "models" / "for-tests-ggml-tiny.bin";
const fs::path kBaseModel = kShared / "models" / "for-tests-ggml-base.bin";
const fs::path kJfk = kShared / "audio" / "jfk.wav";

#define SKIP_WITHOUT_SHARED()                                                              \
  if (!fs::exists(kTinyModel) || !fs::exists(kBaseModel) || !fs::exists(kJfk))             \
  GTEST_SKIP() << "test models or audio absent (" << kShared                               \
               << "): the engine tests need ../shared/models and ../shared/audio"

// Sets or unsets ORLISK_THREADS for one scope.
class ThreadsEnv {
 public:
  explicit ThreadsEnv(const char* value) {
    if (const char* old = std::getenv("ORLISK_THREADS")) old_ = old;
    if (value) ::setenv("ORLISK_THREADS", value, 1);
    else ::unsetenv("ORLISK_THREADS");
  }
  ~ThreadsEnv() {
    if (old_) ::setenv("ORLISK_THREADS", old_->c_str(), 1);
    else ::unsetenv("ORLISK_THREADS");
  }

 private:
  std::optional<std::string> old_;
};

// A test clock that stands still until the test moves it.
struct FakeClock {
  const Clock::time_point base = Clock::now();
  std::atomic<long long> offset_s{0};
  std::atomic<long long> per_call_s{0};  // added on every reading
  Clock::time_point now() { return base + std::chrono::seconds(offset_s += per_call_s.load()); }
};

// The two test models under catalogue names in a private models directory.
// Their catalogue addresses lead nowhere: nothing may be downloaded.
struct Engine {
  ThreadsEnv threads{"2"};  // the machine runs other tests meanwhile
  test::TempDir tmp;
  fs::path dir = tmp.path() / "models";
  FakeClock clock;
  std::shared_ptr<ModelFiles> files;

  explicit Engine(std::string url = "http://127.0.0.1:9/none") {
    ModelCatalog cat;
    cat[0] = {SttModelSize::Tiny, "tiny.bin", url,
              "c486fb9f14a28b1c1dc252741a431646cc573450c900b9d9c406e10294aa01e6"};
    cat[1] = {SttModelSize::Base, "base.bin", url,
              "ddf6ff3e5f9e0da794fee41652559af1efaa6118f3cc699f250991c515b6af2a"};
    cat[2] = {SttModelSize::Small, "small.bin", url, std::string(64, '0')};
    cat[3] = {SttModelSize::Medium, "medium.bin", url, std::string(64, '0')};
    files = std::make_shared<ModelFiles>(cat, [d = dir] { return d; });
  }
  void install_models() {
    fs::create_directories(dir);
    fs::copy_file(kTinyModel, dir / "tiny.bin");
    fs::copy_file(kBaseModel, dir / "base.bin");
  }
  std::unique_ptr<LocalStt> make(SttModelSize size, LanguageHint hint = LanguageHint::Ru) {
    LocalSttOptions o;
    o.files = files;
    o.clock = [this] { return clock.now(); };
    return std::make_unique<LocalStt>(SttConfig{size, hint, false, false}, o);
  }
};

std::vector<std::int16_t> jfk_samples() {
  auto wav = test::read_wav_pcm16(kJfk);
  EXPECT_TRUE(wav.has_value());
  if (!wav) return {};
  EXPECT_EQ(wav->sample_rate, 16000u);
  EXPECT_EQ(wav->channels, 1);
  return wav->samples;
}

TEST(LocalStt, EmptyRecordingLoadsNothing) {
  Engine e;
  auto stt = e.make(SttModelSize::Tiny);
  auto t = stt->transcribe_local({});
  ASSERT_TRUE(t) << t.error().chain();
  EXPECT_EQ(*t, (Transcript{"", std::nullopt, TranscriptSource::Local}));
  EXPECT_FALSE(stt->model_loaded());
  EXPECT_FALSE(fs::exists(e.dir));
}

TEST(LocalStt, RunsOnJfk) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  test::LogCapture logs("info");
  auto stt = e.make(SttModelSize::Tiny, LanguageHint::En);
  auto samples = jfk_samples();
  ASSERT_EQ(samples.size(), 176000u);  // 11 s: the LIST chunk was not read as audio

  auto t = stt->transcribe_local(samples);
  ASSERT_TRUE(t) << t.error().chain();
  EXPECT_EQ(t->language, "en");
  EXPECT_EQ(t->source, TranscriptSource::Local);
  // The test model recognises nothing usable; whatever it writes has passed
  // the filter, which never leaves outer white space.
  EXPECT_EQ(std::string(unicode::trim(t->text)), t->text);
  EXPECT_TRUE(stt->model_loaded());

  EXPECT_EQ(logs.matching("loading whisper model").size(), 1u);
  EXPECT_EQ(logs.matching("whisper model loaded").size(), 1u);
  EXPECT_EQ(logs.matching("audio_samples=176000").size(), 1u);
  EXPECT_EQ(logs.matching("whisper inference complete").size(), 1u);

  // A second run reuses the loaded model.
  ASSERT_TRUE(stt->transcribe_local(std::span(samples).first(16000)));
  EXPECT_EQ(logs.matching("loading whisper model").size(), 1u);
}

TEST(LocalStt, ThreadCountFollowsTheVariable) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  auto stt = e.make(SttModelSize::Tiny);
  const std::vector<std::int16_t> second(16000, 0);
  struct Case {
    const char* env;
    int threads;
  };
  const int derived = whisper_thread_count(std::nullopt, cpu_core_count());
  const Case cases[] = {{"3", 3}, {"+1", 1}, {"0", derived}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "<unset>");
    ThreadsEnv env(c.env);
    ASSERT_TRUE(stt->transcribe_local(second));
    EXPECT_EQ(stt->test_last_thread_count(), c.threads);
  }
}

TEST(LocalStt, AbortsAtTheDeadline) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  auto stt = e.make(SttModelSize::Tiny);
  auto samples = jfk_samples();
  ASSERT_TRUE(stt->ensure_model());

  // Every reading of the clock is 1000 s later than the one before: the
  // 275 s budget of 11 s of audio has passed at the first look.
  e.clock.per_call_s = 1000;
  auto t = stt->transcribe_local(samples);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(), "whisper inference failed");
  EXPECT_EQ(t.error().chain(), "whisper inference failed: recognition deadline reached");

  // The engine stays usable.
  e.clock.per_call_s = 0;
  EXPECT_TRUE(stt->model_loaded());
  auto again = stt->transcribe_local(samples);
  EXPECT_TRUE(again) << again.error().chain();
}

// At the end of the program a recognition on a worker must let go of
// whisper.cpp before the process's static objects go: it stops at its next
// check, the end waits for it, and later ones are refused.
TEST(LocalStt, TheEndOfTheProgramStopsARunningRecognitionAndRefusesLaterOnes) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  auto stt = e.make(SttModelSize::Base);
  ASSERT_TRUE(stt->ensure_model());
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 3; ++i) {
    auto part = jfk_samples();
    samples.insert(samples.end(), part.begin(), part.end());
  }
  test::LogCapture logs("info");
  auto running = std::async(std::launch::async, [&] { return stt->transcribe_local(samples); });
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (logs.matching("running whisper inference").empty() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(logs.matching("running whisper inference").empty());

  EXPECT_TRUE(stt->end_for_exit(std::chrono::seconds(60)));
  // The engine is free: the run has ended (its caller gets the answer at once).
  ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto stopped = running.get();
  // A run on a fast machine may have finished before the end came.
  if (!stopped) {
    EXPECT_EQ(stopped.error().chain(), "whisper inference failed: the program is ending");
  }

  auto later = stt->transcribe_local(samples);
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().chain(), "whisper inference failed: the program is ending");
  auto load = stt->ensure_model();
  ASSERT_FALSE(load);
  EXPECT_EQ(load.error().chain(), "the program is ending");
}

TEST(LocalStt, UnloadsAfterIdleLimitAndReloads) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  test::LogCapture logs("info");
  auto stt = e.make(SttModelSize::Tiny);
  ASSERT_TRUE(stt->ensure_model());

  e.clock.offset_s = 300;  // not more than 300 s: stays
  stt->test_idle_check();
  EXPECT_TRUE(stt->model_loaded());
  e.clock.offset_s = 302;
  stt->test_idle_check();
  EXPECT_FALSE(stt->model_loaded());
  EXPECT_EQ(logs.matching("whisper model unloaded after idle timeout").size(), 1u);

  // The next use loads it again from the remembered path, even though the
  // catalogue cannot fetch it.
  ASSERT_TRUE(stt->transcribe_local(std::vector<std::int16_t>(16000, 0)));
  EXPECT_TRUE(stt->model_loaded());
  EXPECT_EQ(logs.matching("loading whisper model").size(), 2u);
}

TEST(LocalStt, IdleThreadUnloadsOnItsOwn) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  LocalSttOptions o;
  o.files = e.files;
  o.clock = [&e] { return e.clock.now(); };
  o.idle_period = std::chrono::seconds(1);
  LocalStt stt({SttModelSize::Tiny, LanguageHint::Ru, false, false}, o);
  ASSERT_TRUE(stt.ensure_model());
  e.clock.offset_s = 400;
  // The thread looks once a second; allow it a generous while.
  for (int i = 0; i < 300 && stt.model_loaded(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(stt.model_loaded());
}

TEST(LocalStt, ConcurrentRecognitionsTakeTurns) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  auto stt = e.make(SttModelSize::Tiny);
  const std::vector<std::int16_t> second(16000, 0);
  std::vector<Result<Transcript>> results(3);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { r = stt->transcribe_local(second); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_TRUE(r) << r.error().chain();
}

TEST(LocalStt, SwitchesModelOnlyWhenTheSizeChanges) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  test::LogCapture logs("info");
  auto stt = e.make(SttModelSize::Tiny);
  ASSERT_TRUE(stt->ensure_model());

  // A language change keeps the loaded model.
  stt->set_config({SttModelSize::Tiny, LanguageHint::En, false, false});
  auto t = stt->transcribe_local(std::vector<std::int16_t>(16000, 0));
  ASSERT_TRUE(t) << t.error().chain();
  EXPECT_EQ(t->language, "en");
  EXPECT_EQ(logs.matching("loading whisper model").size(), 1u);

  // A size change is only queued until the next use, then switches.
  stt->set_config({SttModelSize::Base, LanguageHint::En, false, false});
  EXPECT_EQ(stt->configured_model(), SttModelSize::Base);
  EXPECT_TRUE(stt->model_loaded());
  ASSERT_TRUE(stt->ensure_model());
  auto switched = logs.matching("whisper model switched; context dropped");
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_NE(switched[0].find("model=Base"), std::string::npos) << switched[0];
  auto loads = logs.matching("loading whisper model");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_NE(loads[1].find((e.dir / "base.bin").string()), std::string::npos) << loads[1];
  EXPECT_EQ(stt->configured_model(), SttModelSize::Base);
}

TEST(LocalStt, ModelErrorsPassThroughAndLeaveTheEngineUsable) {
  test::TestHttpServer server(
      [](const test::HttpRequest&, test::HttpConnection& c) { c.respond(404, ""); });
  Engine e(server.url("/tiny.bin"));
  auto stt = e.make(SttModelSize::Tiny);
  auto t = stt->transcribe_local(std::vector<std::int16_t>(1600, 0));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(),
            "download failed: HTTP 404 Not Found for " + server.url("/tiny.bin"));
  EXPECT_FALSE(stt->model_loaded());

  if (!fs::exists(kTinyModel)) GTEST_SKIP() << "test models absent: " << kTinyModel;
  e.install_models();
  EXPECT_TRUE(stt->ensure_model());
}

// The engine holds its lock for a whole model fetch (and a whole load or
// recognition); whether a model is loaded is answered meanwhile.
TEST(LocalStt, ModelLoadedNeverWaitsForTheEngine) {
  std::atomic<bool> asked{false};
  auto server = std::make_unique<test::TestHttpServer>(
      [&](const test::HttpRequest&, test::HttpConnection& c) {
        asked = true;
        c.wait_for_stop();
      });
  Engine e(server->url("/tiny.bin"));
  LocalSttOptions o;
  o.files = e.files;
  o.avx2 = true;
  LocalStt stt({SttModelSize::Tiny, LanguageHint::Ru, false, false}, o);
  auto load = std::async(std::launch::async, [&] { return stt.ensure_model(); });
  for (int i = 0; i < 3000 && !asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(asked) << "the fetch never reached the server";

  auto query = std::async(std::launch::async, [&] { return stt.model_loaded(); });
  ASSERT_EQ(query.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "model_loaded waited for the engine lock";
  EXPECT_FALSE(query.get());
  EXPECT_EQ(load.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  server.reset();  // the fetch fails and lets go of the engine
  EXPECT_FALSE(load.get());
}

TEST(LocalStt, UnloadableFileFailsToLoad) {
  test::TempDir tmp;
  const std::string junk = "this is not a whisper model";
  fs::create_directories(tmp.path() / "models");
  std::ofstream(tmp.path() / "models" / "junk.bin") << junk;
  // The catalogue vouches for the file, so only whisper.cpp refuses it.
  auto digest = file_sha256_hex(tmp.path() / "models" / "junk.bin");
  ASSERT_TRUE(digest);
  ModelCatalog cat;
  for (auto size : kAllSttModelSizes) {
    cat[static_cast<std::size_t>(size)] = {size, "junk.bin", "http://127.0.0.1:9/none", *digest};
  }
  LocalSttOptions o;
  o.files = std::make_shared<ModelFiles>(cat, [d = tmp.path() / "models"] { return d; });
  LocalStt stt({SttModelSize::Tiny, LanguageHint::Ru, false, false}, o);
  auto s = stt.ensure_model();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().outermost(), "failed to load whisper context");
  // whisper.cpp's own reason comes along as the cause.
  EXPECT_NE(s.error().chain().find("bad magic"), std::string::npos) << s.error().chain();
  EXPECT_FALSE(stt.model_loaded());
}

TEST(LocalStt, RefusesProcessorsWithoutAvx2) {
  SKIP_WITHOUT_SHARED();
  Engine e;
  e.install_models();
  LocalSttOptions o;
  o.files = e.files;
  o.avx2 = false;
  LocalStt stt({SttModelSize::Tiny, LanguageHint::Ru, false, false}, o);
  auto t = stt.transcribe_local(std::vector<std::int16_t>(16000, 0));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(), "the local model needs a processor with AVX2");
  EXPECT_FALSE(stt.model_loaded());
  // An empty recording needs no model and still answers.
  EXPECT_TRUE(stt.transcribe_local({}));
}

TEST(LocalStt, IdleThreadRunsUnderItsName) {
  Engine e;
  auto stt = e.make(SttModelSize::Tiny);
  // The thread names itself once it runs; give it up to 10 s to get there.
  bool found = false;
  for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      found |= name == "whisper-idle-un";  // the kernel keeps 15 bytes
    }
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace orlisk
