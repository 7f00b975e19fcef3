// The cloud client against a transcription service nobody here wrote:
// whisper.cpp's own example server, serving the OpenAI-compatible path on
// 127.0.0.1 with the test model. The test model recognises nothing, so the
// check is that the request is accepted and the JSON answer read.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/stt/cloud/cloud_stt.h"

// Starts a real whisper-server child on a loopback port, sends it one recorded WAV through
// CloudStt and checks that the answer is marked as a cloud transcript in Russian. The port is
// chosen first because both the child's arguments and the client's base URL need it. The test
// polls until the child accepts connections before it sends the request. The child is tied to the
// WhisperServer object, so an assertion that leaves the test early also stops it.
extern char** environ;

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// A port that was free a moment ago (whisper-server cannot report the one
// it would pick for port 0).
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0 from the zeroed address, so bind lets the kernel pick one and getsockname
  // reads it back into addr.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool accepts_connections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The samples of a 16-bit mono WAV file, whatever chunks precede "data".
std::vector<std::int16_t> read_wav_samples(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  std::vector<std::int16_t> samples;
  // The walk starts past the 12-byte RIFF header. After a 16-byte fmt chunk it stands at 12 + 8 +
  // 16 = 36, and samples found there begin at byte 44. A file that is absent or has no data chunk
  // gives an empty vector.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // The declared size is capped at the bytes really present, so a cut-off file cannot make
      // memcpy read past the end. Halving drops an odd last byte.
      samples.resize(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      break;
    }
    // RIFF chunks are padded to an even length: one of 27 bytes takes 8 + 27 + 1 = 36.
    at += 8 + size + (size & 1);
  }
  return samples;
}

// whisper-server as a child process, stopped with the object.
class WhisperServer {
 public:
  WhisperServer(const fs::path& model, int port) {
    const std::string port_text = std::to_string(port);
    std::vector<std::string> args{ORLISK_WHISPER_SERVER, "--host", "127.0.0.1", "--port", port_text,
                                  "--inference-path", "/v1/audio/transcriptions", "-m",
                                  model.string(), "-t", "2"};
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~WhisperServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has exited.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

TEST(WhisperServerPeer, AcceptsTheRequestAndAnswersJson) {
  const fs::path shared = ORLISK_SHARED_DIR;
  const fs::path model = shared / "models" / "for-tests-ggml-tiny.bin";
  const fs::path audio = shared / "audio" / "jfk.wav";
  if (!fs::exists(model) || !fs::exists(audio)) {
    GTEST_SKIP() << "../shared/models or ../shared/audio is absent";
  }
  const int port = free_port();
  WhisperServer server(model, port);
  ASSERT_TRUE(server.running()) << "whisper-server did not start";
  // At most 600 rounds of 50 ms, about 30 seconds of waiting. The running check ends it sooner if
  // the child dies.
  for (int i = 0; i < 600 && !accepts_connections(port); ++i) {
    ASSERT_TRUE(server.running()) << "whisper-server exited";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(accepts_connections(port)) << "whisper-server never listened";

  setenv("ORLISK_TEST_PEER_TOKEN", "sk-peer", 1);
  CloudClientOptions opts;
  opts.token = {"ORLISK_TEST_PEER_TOKEN", "com.orlisk.test.peer", "stt_proxy_token"};
  CloudStt cloud(LanguageHint::Ru, "http://127.0.0.1:" + std::to_string(port) + "/", "whisper-1",
                 opts);
  cloud.set_cloud_prompt("JFK, Kennedy");
  const auto samples = read_wav_samples(audio);
  ASSERT_EQ(samples.size(), 176000u);
  auto t = cloud.transcribe_cloud(samples);
  ASSERT_TRUE(t) << t.error().chain();
  EXPECT_EQ(t->source, TranscriptSource::Cloud);
  EXPECT_EQ(t->language, "ru");
}

}  // namespace
}  // namespace orlisk
