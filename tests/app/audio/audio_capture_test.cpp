// Capture from the test desktop's PulseAudio: the virtual microphone that
// hears the speaker sink in real time, and a pipe source for byte-exact
// input. Every wait is bounded.
#include "app/audio/audio_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/audio/capture_buffer.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An unset PULSE_SERVER counts as no sound server, even if a default one could be reached. The
// tests that need sound skip themselves when this is false.
bool have_pulse() { return std::getenv("PULSE_SERVER") && test::have_program("pactl"); }

// espeak-ng speech as raw 32-bit float samples at `rate`.
std::vector<float> speech(const std::filesystem::path& dir, const std::string& text, int rate) {
  // Synthesizes to a WAV file, then lets sox resample it to mono floats. If either command fails,
  // the result is empty, which the caller must check for.
  const auto wav = dir / "speech.wav";
  const auto raw = dir / "speech.f32";
  if (!test::run_command("espeak-ng -v ru -w " + test::shell_quote(wav) + " " +
                         test::shell_quote(text)) ||
      !test::run_command("sox " + test::shell_quote(wav) + " -t raw -r " + std::to_string(rate) +
                         " -e floating-point -b 32 -c 1 " + test::shell_quote(raw))) {
    return {};
  }
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The division drops a trailing partial sample, and the copy below is sized from the result, so
  // it cannot read past `bytes`.
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Gives v.size() when the samples are all zero or there are none, so callers compare the result
// with the size before using it as an index.
std::size_t first_nonzero(const std::vector<std::int16_t>& v) {
  return static_cast<std::size_t>(std::ranges::find_if(v, [](std::int16_t s) { return s != 0; }) -
                                  v.begin());
}

// A pipe source loaded for this test and named in PULSE_SOURCE, so only this
// process records from it; unloaded afterwards.
class PipeSource {
 public:
  explicit PipeSource(const std::filesystem::path& fifo) : fifo_(fifo) {
    name_ = "orlisk_test_pipe_" + std::to_string(::getpid());
    auto out = test::run_command("pactl load-module module-pipe-source source_name=" + name_ +
                                 " file=" + test::shell_quote(fifo) +
                                 " format=float32le rate=16000 channels=1");
    // pactl prints the index of the loaded module. The line ending is cut off because the index
    // goes into the unload command later.
    if (out) module_ = out->substr(0, out->find_first_of("\r\n"));
    // PULSE_SOURCE picks the default source of a PulseAudio client, so this object must exist
    // before the capture starts.
    if (!module_.empty()) ::setenv("PULSE_SOURCE", name_.c_str(), 1);
  }
  ~PipeSource() {
    ::unsetenv("PULSE_SOURCE");
    if (!module_.empty()) test::run_command("pactl unload-module " + module_);
  }
  bool loaded() const { return !module_.empty(); }

  // Writes the samples without ever blocking past the deadline.
  bool write(const std::vector<float>& samples, Clock::time_point deadline) {
    // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open for
    // reading, instead of waiting for a reader.
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    // Progress is counted in bytes because a write may stop in the middle of a sample.
    const char* p = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(float);
    while (left > 0 && Clock::now() < deadline) {
      pollfd pfd{fd, POLLOUT, 0};
      // Waiting in slices of 50 ms brings the loop back to the deadline check even if the pipe
      // stays full.
      if (::poll(&pfd, 1, 50) <= 0) continue;
      const ssize_t n = ::write(fd, p, left);
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    ::close(fd);
    // True means the pipe took every byte, not that the samples have been recorded yet.
    return left == 0;
  }

 private:
  std::filesystem::path fifo_;
  std::string name_;
  std::string module_;
};

TEST(AudioCapture, PipeSourceSpeechArrivesByteExact) {
  if (!have_pulse()) GTEST_SKIP() << "no PulseAudio in this environment (run under scripts/with-desktop)";
  if (!test::have_program("espeak-ng") || !test::have_program("sox")) {
    GTEST_SKIP() << "espeak-ng and sox are needed to make speech";
  }
  test::TempDir dir;
  std::vector<float> voice = speech(dir.path(), "Привет, это проверка микрофона", 16000);
  ASSERT_GT(voice.size(), 16000u);
  // Declared before `capture`, so the capture is destroyed first and the module is unloaded after
  // it.
  PipeSource pipe(dir.path() / "mic.fifo");
  ASSERT_TRUE(pipe.loaded());

  AudioCapture capture;
  ASSERT_TRUE(capture.start_capture().has_value());
  EXPECT_EQ(capture.sample_rate(), 16000u);

  const auto deadline = Clock::now() + 20s;
  std::vector<float> input = voice;
  input.resize(voice.size() + 16000, 0.0f);  // silence after, so the tail is flushed
  // Writing can last until the deadline, so it runs beside the loop below, which keeps draining
  // the capture.
  std::thread writer([&] { EXPECT_TRUE(pipe.write(input, deadline)); });

  const std::vector<std::int16_t> expected = to_pcm16(voice);
  // The recording may start with any amount of silence, so both sides are lined up at their first
  // nonzero sample. With 20000 expected samples and a lead of 200, `want` is 19800; if sound
  // starts at 1500 in `got`, the loop needs 21300 samples.
  const std::size_t lead = first_nonzero(expected);
  const std::size_t want = expected.size() - lead;
  std::vector<std::int16_t> got;
  while (Clock::now() < deadline) {
    std::vector<std::int16_t> part = capture.take_samples();
    got.insert(got.end(), part.begin(), part.end());
    const std::size_t start = first_nonzero(got);
    if (start < got.size() && got.size() - start >= want) break;
    std::this_thread::sleep_for(10ms);
  }
  // Joined before the fatal assertions below: returning early with a joinable thread would end the
  // whole process.
  writer.join();
  std::vector<std::int16_t> rest = capture.stop_capture();
  // stop_capture hands over what take_samples had not yet taken, so it belongs at the end.
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(capture.level(), 0.0f);

  const std::size_t start = first_nonzero(got);
  ASSERT_LT(start, got.size()) << "nothing but silence was captured";
  ASSERT_GE(got.size() - start, want);
  EXPECT_TRUE(std::equal(expected.begin() + static_cast<std::ptrdiff_t>(lead), expected.end(),
                         got.begin() + static_cast<std::ptrdiff_t>(start)));
  std::vector<float> heard(got.begin() + static_cast<std::ptrdiff_t>(start),
                           got.begin() + static_cast<std::ptrdiff_t>(start + want));
  // Brings 16-bit values back to the range of about -1 to 1, so 16384 becomes roughly 0.5.
  for (float& s : heard) s /= 32767.0f;
  EXPECT_GT(rms_level(heard), 0.05f);
}

TEST(AudioCapture, VirtualMicrophoneHearsSpeechAndSilence) {
  if (!have_pulse()) GTEST_SKIP() << "no PulseAudio in this environment (run under scripts/with-desktop)";
  if (!test::have_program("espeak-ng") || !test::have_program("paplay")) {
    GTEST_SKIP() << "espeak-ng and paplay are needed to make speech";
  }
  test::TempDir dir;
  const auto wav = dir.path() / "speech.wav";
  ASSERT_TRUE(test::run_command("espeak-ng -v en -w " + test::shell_quote(wav) +
                                " 'testing the microphone one two three'"));

  AudioCapture capture;
  // Silence first: nothing plays into the speaker.
  ASSERT_TRUE(capture.start_capture().has_value());
  float quiet_max = 0.0f;
  for (auto until = Clock::now() + 600ms; Clock::now() < until;) {
    quiet_max = std::max(quiet_max, capture.level());
    std::this_thread::sleep_for(10ms);
  }
  std::vector<std::int16_t> quiet = capture.stop_capture();
  // Whatever else plays into the speaker is named on failure.
  EXPECT_LT(quiet_max, 0.001f) << test::run_command("pactl list sink-inputs 2>&1").value_or("");
  // 32 of 32767 is about 0.001, the same bound as for the level above.
  for (std::int16_t s : quiet) ASSERT_LE(std::abs(s), 32);

  // The same object is started again, so this also covers a restart after a stop.
  ASSERT_TRUE(capture.start_capture().has_value());
  std::atomic<bool> played{false};
  std::thread player([&] {
    // The 20 s limit is shorter than the 25 s deadline below, so the join does not hang on a stuck
    // player. `played` is set even if playback fails; the level check then reports it.
    test::run_command("timeout 20 paplay " + test::shell_quote(wav));
    played = true;
  });
  float loud_max = 0.0f;
  const auto deadline = Clock::now() + 25s;
  while (!played && Clock::now() < deadline) {
    loud_max = std::max(loud_max, capture.level());
    std::this_thread::sleep_for(10ms);
  }
  player.join();
  std::vector<std::int16_t> loud = capture.stop_capture();
  EXPECT_GT(loud_max, 0.02f);
  EXPECT_GT(loud.size(), 16000u);  // more than a second at 16 kHz
}

TEST(AudioCapture, StopWithoutStreamReturnsNothing) {
  AudioCapture capture;
  EXPECT_FALSE(capture.capturing());
  EXPECT_TRUE(capture.stop_capture().empty());
  EXPECT_EQ(capture.sample_rate(), 16000u);
}

TEST(AudioCapture, NoSoundServerFailsWithNoDevice) {
  const char* old = std::getenv("PULSE_SERVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/orlisk-no-server", 1);
  AudioCapture capture;
  auto started = capture.start_capture();
  // The environment is put back before any assertion, so a failure here cannot leave later tests
  // with the unreachable server.
  if (old) {
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().outermost(), "no input audio device available");
  EXPECT_FALSE(capture.capturing());
}

}  // namespace
}  // namespace orlisk
