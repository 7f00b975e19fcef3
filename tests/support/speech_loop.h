// Speech for the virtual microphone of the test desktop: plays a WAV file
// with paplay again and again, from a thread of its own, until dropped (the
// file that is playing then ends first).
//
//   test::SpeechLoop voice(wav);  // every recording from now on hears speech
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace orlisk::test {

class SpeechLoop {
 public:
  explicit SpeechLoop(std::filesystem::path wav);
  ~SpeechLoop();
  SpeechLoop(const SpeechLoop&) = delete;
  SpeechLoop& operator=(const SpeechLoop&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orlisk::test
