// The microphone test on the test desktop's virtual microphone, which hears
// whatever is played into its speaker: espeak-ng speech, and silence. The
// recogniser is a stand-in whose answer each row chooses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/onboarding/mic_test.h"
#include "mic_rig.h"
#include "support/command.h"
#include "support/log_capture.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// PULSE_SERVER merely has to be set; whether a server answers there is not tried.
bool have_desktop_audio() {
  return std::getenv("PULSE_SERVER") && test::have_program("espeak-ng") &&
         test::have_program("paplay");
}

TEST(MicTestOnTheDesktop, SpeechAndSilence) {
  if (!have_desktop_audio()) {
    GTEST_SKIP() << "needs the test desktop's PulseAudio (scripts/with-desktop), espeak-ng and paplay";
  }
  enum class Answer { Text, Spaces, Late };
  struct Case {
    const char* name;
    bool speak;
    Answer answer;
    bool avx2;
    bool paused;
    const char* text;  // the result's text; null: the too-quiet error
    bool mic_only;
  };
  // The rows cross speech or silence with the ways recognition can go. In the row without AVX2 the
  // engine is not expected to be asked, so its answer does not matter.
  const Case cases[] = {
      {"speech", true, Answer::Text, true, false, "проверка микрофона", false},
      {"speech, blank transcript", true, Answer::Spaces, true, true, "Микрофон работает", true},
      {"speech, no AVX2", true, Answer::Text, false, false, test::kRigMicOnly.data(), true},
      {"speech, past the deadline", true, Answer::Late, true, true, test::kRigMicOnly.data(), true},
      {"silence", false, Answer::Text, true, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MicRig rig(c.paused, c.avx2);
    test::LogCapture log("info");
    rig.use_real_microphone();
    rig.options.record_secs = 3;
    // The late row keeps its gate closed until the rig is destroyed, so this one second is what
    // ends its wait for a text.
    rig.options.deadline = 1s;
    const auto wav = rig.tmp.path() / "speech.wav";
    ASSERT_TRUE(test::run_command("espeak-ng -v ru -s 150 -w " + test::shell_quote(wav.string()) +
                                  " 'проверка микрофона'"));
    // Atomic, because the engine's answer runs outside this thread.
    std::atomic<std::size_t> heard{0};
    rig.engine->answer = [&heard, answer = c.answer,
                          gate = rig.gate](std::span<const std::int16_t> samples) -> Result<Transcript> {
      // Stored before the wait, so the late row has its sample count too when the duration is
      // compared below.
      heard = samples.size();
      if (answer == Answer::Late) gate->wait();
      return Transcript{answer == Answer::Spaces ? "  " : "проверка микрофона", "ru",
                        TranscriptSource::Local};
    };

    MicTests tests(rig.events.sink(), rig.options);
    ASSERT_TRUE(tests.start_onboarding_test(rig.state, rig.pause));
    std::thread speaker;
    if (c.speak) {
      // The first progress event shows that the test is under way. Playing earlier could put the
      // speech before the 3 s recording.
      ASSERT_TRUE(rig.events.wait_for(kTestProgressEvent));
      speaker = std::thread([&] { test::run_command("paplay " + test::shell_quote(wav.string())); });
    }
    auto [event, payload] = rig.outcome();
    // Joined before the assertions below, since a failed ASSERT returns from the test and
    // destroying a joinable thread terminates the program. The silence row has no thread to join.
    if (speaker.joinable()) speaker.join();
    EXPECT_EQ(rig.pause->get(), c.paused);
    EXPECT_EQ(rig.paused_setting(), c.paused);
    EXPECT_EQ(log.matching("onboarding mic test recorded").size(), 1u);

    if (!c.text) {
      EXPECT_EQ(event, kTestErrorEvent);
      EXPECT_EQ(payload, test::error_payload("микрофон слишком тихий — увеличьте громкость или "
                                             "выберите другое устройство ввода"));
      continue;
    }
    ASSERT_EQ(event, kTestCompleteEvent) << payload;
    auto result = ordered_json::parse(payload);
    EXPECT_EQ(result["text"], c.text);
    EXPECT_EQ(result["mic_only"], c.mic_only);
    // The silence around the speech was trimmed away.
    const auto ms = result["duration_ms"].get<std::uint64_t>();
    // The recording lasts 3000 ms, so a result under that shows that something was cut, and one
    // over 300 ms that the phrase was not.
    EXPECT_GT(ms, 300u);
    EXPECT_LT(ms, 3000u);
    if (c.avx2) {
      // At 16 kHz a millisecond is 16 samples: 24000 samples heard would be 1500 ms. Without AVX2
      // `heard` stays 0, hence the condition.
      EXPECT_EQ(ms, heard.load() / 16);
    }
    // The page saw the speech on the level meter.
    bool loud = false;
    for (const auto& p : rig.events.payloads(kTestProgressEvent)) {
      auto j = ordered_json::parse(p);
      // One report above 0.01 is enough, as the level falls back in the pauses.
      if (j["phase"] == "recording" && j["level"].get<double>() > 0.01) loud = true;
    }
    EXPECT_TRUE(loud);
  }
}

}  // namespace
}  // namespace orlisk
