// The microphone test with a scripted microphone and a stand-in engine:
// each way a test can end, what the page hears meanwhile, and the pause
// flag, which after every test holds the setting `paused` again.
#include "app/onboarding/mic_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

#include "mic_rig.h"
#include "support/app_runner.h"
#include "support/lock_probe.h"
#include "support/log_capture.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using test::complete_payload;
using test::error_payload;
using test::kRigMicOnly;
using Rig = test::MicRig;

// The names are spelled out here while the rig's outcome() uses the program's constants, so a
// changed constant fails these tests.
constexpr const char* kProgress = "onboarding-test-progress";
constexpr const char* kComplete = "onboarding-test-complete";
constexpr const char* kError = "onboarding-test-error";

// 3 s at a steady level (nothing for trimming to cut): `high` samples of
// 197 and the rest 196. 28867 of them give an RMS of exactly 0.006 as a
// 32-bit float, 28866 the float just below it.
std::vector<std::int16_t> steady(std::size_t high) {
  // 48000 samples at 16 kHz are the 3 s. The numbers work out with a full scale of 32767: 0.006 *
  // 32767 = 196.602, whose square is 38652.35. The mean square here is 196² + 393 * high / 48000,
  // where 393 = 197² - 196², and for 28867 that is 38416 + 236.35 = 38652.35.
  std::vector<std::int16_t> out(48000, 196);
  std::fill_n(out.begin(), high, std::int16_t{197});
  return out;
}

// A loud second with silence around it.
std::vector<std::int16_t> speech_like() {
  std::vector<std::int16_t> out(48000, 0);
  // A square wave with a period of 40 samples, 400 Hz at 16 kHz. It fills samples 16000 to 31999;
  // 16000 / 512 = 31.25 and 31999 / 512 = 62.5 give the first and last frame that hold sound.
  for (std::size_t i = 16000; i < 32000; ++i) out[i] = (i % 40 < 20) ? 6000 : -6000;
  return out;
}

// What trimming keeps of speech_like(): the 512-sample frames 31 to 62,
// which hold the loud second, and six frames on each side (25 to 68).
constexpr std::uint64_t kSpeechMs = (69 - 25) * 512 / 16;

// Every row gets its own rig and runs one whole test: start, pause flag up, one end event, flag
// back at the setting. The rows alternate the setting `paused`, so a flag that was merely cleared
// or merely left up at the end would fail some of them. Trimmed speech counts as 44 frames * 512
// samples / 16 = 1408 ms.
TEST(MicTest, EndsOfATest) {
  // Blocks parks the recognition on the gate until the row has its outcome, which forces the
  // deadline. Throws lets an exception escape from the engine, which must still end in the
  // microphone-only text.
  enum class Answer { Text, Spaces, Padded, Fails, Blocks, Throws };
  struct Case {
    const char* name;
    std::vector<std::int16_t> recording;
    Answer answer;
    bool avx2;
    bool paused;
    std::string event;
    std::string payload;
    const char* log_line;  // a line that must be logged, or null
  };
  const Case cases[] = {
      {"no samples", {}, Answer::Text, true, false, kError,
       error_payload("микрофон не записал звук — проверьте устройство ввода в настройках звука"),
       nullptr},
      {"RMS just below the threshold", steady(28866), Answer::Text, true, true, kError,
       error_payload("микрофон слишком тихий — увеличьте громкость или выберите другое устройство ввода"),
       "onboarding mic test recorded"},
      {"RMS exactly at the threshold", steady(28867), Answer::Text, true, false, kComplete,
       complete_payload("проверка связи", 3000, false), "onboarding mic test recorded"},
      {"a transcript of only spaces", speech_like(), Answer::Spaces, true, true, kComplete,
       complete_payload("Микрофон работает", kSpeechMs, true), nullptr},
      {"the text as it came, untrimmed", speech_like(), Answer::Padded, true, false, kComplete,
       complete_payload(" привет ", kSpeechMs, false), nullptr},
      {"no AVX2", speech_like(), Answer::Text, false, true, kComplete,
       complete_payload(kRigMicOnly, kSpeechMs, true),
       "onboarding STT failed; accepting mic check error=Локальная модель недоступна на этом "
       "процессоре (нужен AVX2)."},
      {"recognition fails", speech_like(), Answer::Fails, true, false, kComplete,
       complete_payload(kRigMicOnly, kSpeechMs, true),
       "onboarding STT failed; accepting mic check error=whisper inference failed"},
      {"the deadline passes", speech_like(), Answer::Blocks, true, true, kComplete,
       complete_payload(kRigMicOnly, kSpeechMs, true), "onboarding STT timed out; accepting mic check"},
      {"the recognition thread dies", speech_like(), Answer::Throws, true, false, kComplete,
       complete_payload(kRigMicOnly, kSpeechMs, true), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.paused, c.avx2);
    test::LogCapture log("info");
    rig.recording = c.recording;
    rig.options.deadline = 1500ms;
    // The row is captured by reference and outlives the rig; the gate is shared, so a blocked
    // recognition can still wait on it.
    rig.engine->answer = [&c, gate = rig.gate](std::span<const std::int16_t>) -> Result<Transcript> {
      switch (c.answer) {
        case Answer::Text: return Transcript{"проверка связи", "ru", TranscriptSource::Local};
        case Answer::Spaces: return Transcript{"   ", "ru", TranscriptSource::Local};
        case Answer::Padded: return Transcript{" привет ", "ru", TranscriptSource::Local};
        case Answer::Fails: return fail("whisper inference failed");
        case Answer::Blocks:
          gate->wait();
          return Transcript{"слишком поздно", "ru", TranscriptSource::Local};
        case Answer::Throws: throw std::runtime_error("stand-in engine broke");
      }
      // Not reached, since each case above returns or throws.
      return fail("unreachable");
    };
    MicTests tests(rig.events.sink(), rig.options);
    ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
    // Checked straight after the start, so the flag must be up by the time the call returns. The
    // rows with `paused` false prove it, as their flag began at false.
    EXPECT_TRUE(rig.pause->get()) << "dictation runs during the test";

    auto [event, payload] = rig.outcome();
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(payload, c.payload);
    EXPECT_EQ(rig.pause->get(), c.paused);
    EXPECT_EQ(rig.paused_setting(), c.paused);
    if (c.log_line) {
      EXPECT_EQ(log.matching(c.log_line).size(), 1u) << c.log_line;
    }
    if (!c.avx2) {
      // The missing AVX2 has to be noticed before the engine is called, not reported by it.
      EXPECT_EQ(rig.engine->recognitions.load(), 0);
    }
    // A late answer changes nothing.
    rig.gate->release();
    // In the blocked row the release lets the engine return its text after the test has ended. A
    // second end event can only be ruled out by waiting a little, here 100 ms.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.ends(), 1u);
  }
}

TEST(MicTest, TheLevelCheckIsLogged) {
  Rig rig;
  test::LogCapture log("info");
  // The quietest recording that still passes, so the logged level is the threshold itself.
  rig.recording = steady(28867);
  MicTests tests(rig.events.sink(), rig.options);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  ASSERT_EQ(rig.outcome().first, kComplete);
  auto lines = log.matching("onboarding mic test recorded");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("orlisk_lib::onboarding"), std::string::npos) << lines[0];
  // The count is 48000 although the rig asks for one second: the scripted microphone hands over
  // its whole recording, whatever `record_secs` says.
  EXPECT_NE(lines[0].find("rms=0.006 samples=48000"), std::string::npos) << lines[0];
}

// Guards the two constants the other tests lean on. If the RMS arithmetic changed, 28866 and 28867
// might fall on the same side of the threshold, and the boundary rows would no longer test the
// boundary.
TEST(MicTest, TheFixtureSitsOnTheThreshold) {
  EXPECT_EQ(recording_rms(steady(28867)), kQuietestRms);
  // nextafter gives the neighbouring float towards zero, so no representable level lies between
  // the two fixtures. The comparisons are exact on purpose.
  EXPECT_EQ(recording_rms(steady(28866)), std::nextafter(kQuietestRms, 0.0f));
  // An empty recording has to give 0 and not the NaN of a division of zero by zero.
  EXPECT_EQ(recording_rms({}), 0.0f);
}

TEST(MicTest, RecordingReportsTheLevelAndTheSecondsLeft) {
  Rig rig;
  rig.recording = speech_like();
  // With the rig's usual single second the countdown would have hardly anything to count.
  rig.options.record_secs = 3;
  MicTests tests(rig.events.sink(), rig.options);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  ASSERT_EQ(rig.outcome().first, kComplete);

  std::vector<std::uint32_t> left;
  for (const auto& p : rig.events.payloads(kProgress)) {
    auto j = ordered_json::parse(p);
    // The phases that wait for recognition are reported under the same event name and carry no
    // countdown, so they are left out.
    if (j["phase"] != "recording") continue;
    EXPECT_EQ(j["level"], 0.25);
    EXPECT_EQ(j["hint"], "Говорите в микрофон…");
    left.push_back(j["remaining_secs"].get<std::uint32_t>());
  }
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.front(), 3u);
  // With `greater` this means never rising. Repeats are fine, because several reports fall within
  // the same second.
  EXPECT_TRUE(std::ranges::is_sorted(left, std::greater<>()));
  EXPECT_GE(left.back(), 0u);
  // One every 80 ms over 3 s: about 38, fewer on a busy machine.
  EXPECT_LE(left.size(), 40u);
  EXPECT_GE(left.size(), 5u);
}

// Drives the wait by hand. The gate keeps the recognition unfinished while the engine's `loaded`
// flag is switched, and the reports have to follow that flag from one phase to the other.
TEST(MicTest, WaitingSaysWhetherTheModelIsLoadingOrRecognising) {
  Rig rig;
  rig.recording = speech_like();
  rig.hold_recognition();
  MicTests tests(rig.events.sink(), rig.options);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  // Compared as whole strings, so the order of the keys and the form 0.0 of the level count as
  // well.
  const std::string loading =
      R"({"phase":"loading_model","level":0.0,"remaining_secs":0,"hint":"Загрузка модели в память… подождите"})";
  const std::string transcribing =
      R"j({"phase":"transcribing","level":0.0,"remaining_secs":0,"hint":"Распознаём речь… (на слабом ПК это может занять минуту)"})j";
  auto seen = [&](const std::string& payload) {
    // Polls the recorded events, because the reports come from another thread while the test runs.
    return test::wait_until([&] { return std::ranges::count(rig.events.payloads(kProgress), payload) > 0; });
  };
  ASSERT_TRUE(seen(loading));
  rig.engine->loaded = true;
  ASSERT_TRUE(seen(transcribing));
  // Released after both phases were seen; earlier, the test could end before the second report.
  rig.gate->release();
  EXPECT_EQ(rig.outcome().second, complete_payload("готово", kSpeechMs, false));
}

// The held recognition keeps the first test running for as long as the second start needs to be
// refused. With the setting `paused` on, the flag must be up at every check here.
TEST(MicTest, ASecondTestWhileOneRunsIsRefused) {
  Rig rig(/*paused_setting=*/true);
  rig.recording = speech_like();
  rig.hold_recognition();
  MicTests tests(rig.events.sink(), rig.options);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  auto second = tests.start_onboarding_test(rig.state, rig.pause);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "проверка микрофона уже идёт");
  // The refused start must not restore the flag, which belongs to the test still running.
  EXPECT_TRUE(rig.pause->get());

  rig.gate->release();
  ASSERT_EQ(rig.outcome().first, kComplete);
  EXPECT_TRUE(rig.pause->get()) << "the user's pause stays";
  // Called right after the end event was seen, so the slot has to be free by the time a page can
  // react to that event.
  EXPECT_TRUE(tests.start_onboarding_test(rig.state, rig.pause)) << "the slot is free again";
  // The 2 counts the completions since the rig was made, including the first. The gate stays open
  // once released, so the second recognition runs straight through.
  ASSERT_TRUE(rig.events.wait_for(kComplete, 2));
}

// A first run that went on with the cloud after the model download failed
// still tests the microphone: the level is checked as always, nothing is
// recognised, and the test ends with the microphone-only text (not with
// "модель ещё не загружена", which would be a dead end on that step).
TEST(MicTest, WithoutTheModelTheMicrophoneIsTestedAlone) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> recording;
    std::string event;
    std::string payload;
  };
  const Case cases[] = {
      {"speech", speech_like(), kComplete, complete_payload(kRigMicOnly, kSpeechMs, true)},
      {"too quiet", steady(28866), kError,
       error_payload("микрофон слишком тихий — увеличьте громкость или выберите другое устройство ввода")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(/*paused_setting=*/false, /*avx2=*/true, /*install_model=*/false);
    test::LogCapture log("info");
    rig.recording = c.recording;
    MicTests tests(rig.events.sink(), rig.options);
    ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
    auto [event, payload] = rig.outcome();
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(payload, c.payload);
    EXPECT_FALSE(rig.pause->get());
    EXPECT_EQ(rig.engine->recognitions.load(), 0);
    for (const auto& p : rig.events.payloads(kProgress)) {
      // Neither waiting phase may show up, not even briefly, in the row that ends well.
      EXPECT_EQ(ordered_json::parse(p)["phase"], "recording") << "no model to load or to ask";
    }
    // The quiet row ends at the level check, before the missing model matters, so it has no such
    // line to look for.
    if (c.event == kComplete) {
      EXPECT_EQ(log.matching("onboarding mic test without a local model; accepting mic check").size(), 1u);
    }
  }
}

// Starting the test hashes the model file without holding AppState: with a
// large file, the ordered commands and a tray click do not wait for it.
TEST(MicTest, CheckingALargeModelFileLeavesTheStateFree) {
  Rig rig(/*paused_setting=*/false, /*avx2=*/true, /*install_model=*/false);
  // A damaged file of that size: hashed in full, then found wrong.
  test::make_sparse_file(rig.dir / "tiny.bin", std::uintmax_t{256} << 20);
  rig.recording = speech_like();
  MicTests tests(rig.events.sink(), rig.options);
  // Runs the start while timing how long others wait for the state's lock.
  test::LockProbe p = test::probe_lock_during(
      *rig.state, [&] { ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause)); });
  ASSERT_GT(p.work, 150ms) << "the hash was too quick to show anything";
  // A lock held through the hash would show a wait close to the whole work time, which is above
  // 150 ms at this point.
  EXPECT_LT(p.longest_wait, 50ms) << "hashing took " << p.work.count() << " ms";
  // The microphone alone was tested, as without any model file.
  EXPECT_EQ(rig.outcome().second, complete_payload(kRigMicOnly, kSpeechMs, true));
  EXPECT_FALSE(rig.pause->get());
}

TEST(MicTest, AMicrophoneThatWillNotOpen) {
  Rig rig;
  rig.recording = speech_like();
  // Opening fails with this text, and it has to reach the page unchanged, without a prefix.
  rig.mic_failure = Error("no input audio device available");
  MicTests tests(rig.events.sink(), rig.options);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  EXPECT_EQ(rig.outcome(), std::pair(std::string(kError), error_payload("no input audio device available")));
  EXPECT_FALSE(rig.pause->get());
}

// Refuses the two threads one after the other. Without the first there is no test at all, so the
// start itself fails; without the second the microphone has already been checked, so the test
// still ends well with the microphone-only text.
TEST(MicTest, ThreadsThatCannotStart) {
  Rig rig(/*paused_setting=*/false);
  rig.recording = speech_like();
  test::LogCapture log("info");
  std::atomic<int> refusals{1};
  std::atomic<bool> refuse_recognition{false};
  rig.options.spawn = [&](std::string name, std::function<void()> fn) -> Status {
    // fetch_sub returns the value before the subtraction: the first call sees 1 and is refused,
    // the next sees 0 and goes through, and later ones see negative numbers.
    if (name == "onboarding-test" && refusals.fetch_sub(1) > 0) return fail("Resource temporarily unavailable");
    if (name == "onboarding-stt" && refuse_recognition) return fail("Resource temporarily unavailable");
    return spawn_detached(std::move(name), std::move(fn));
  };
  MicTests tests(rig.events.sink(), rig.options);

  auto r = tests.start_onboarding_test(rig.state, rig.pause);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "не удалось начать проверку микрофона: Resource temporarily unavailable");
  // A failed start sends dictation back to the setting, or it would stay paused with no test left
  // to end the pause.
  EXPECT_FALSE(rig.pause->get());

  // The slot was freed; now the recognition's thread is the one refused.
  refuse_recognition = true;
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  EXPECT_EQ(rig.outcome().second, complete_payload(kRigMicOnly, kSpeechMs, true));
  EXPECT_EQ(log.matching("onboarding STT failed; accepting mic check").size(), 1u);
  EXPECT_FALSE(rig.pause->get());
}

TEST(MicTest, AnInternalFailureStillEndsTheTest) {
  Rig rig(/*paused_setting=*/true);
  rig.recording = speech_like();
  // Throws instead of returning a source that fails to open, so this takes the path for unexpected
  // exceptions.
  rig.options.microphone = []() -> std::unique_ptr<AudioSource> {
    throw std::runtime_error("no memory for a microphone");
  };
  MicTests tests(rig.events.sink(), rig.options);
  // Puts the flag at odds with the setting. An end that restored the flag's earlier value would
  // leave false; the check below wants the setting's true.
  rig.pause->set(false);
  ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
  EXPECT_EQ(rig.outcome(), std::pair(std::string(kError),
                                     error_payload("проверка микрофона прервалась из-за внутренней ошибки")));
  EXPECT_TRUE(rig.pause->get()) << "back to the setting";
  EXPECT_TRUE(tests.start_onboarding_test(rig.state, rig.pause)) << "the slot was freed";
  // The factory still throws, so the second test ends in the same error, and the count covers
  // both.
  ASSERT_TRUE(rig.events.wait_for(kError, 2));
}

}  // namespace
}  // namespace orlisk
