// Speech for the tests that speak into the test desktop's virtual
// microphone: whether such a test can run here, and a speech file made by
// espeak-ng for it to play.
//
//   if (auto why = test::speech_desktop_missing()) GTEST_SKIP() << *why;
//   ASSERT_TRUE(test::speak_to_file(dir.path() / "speech.wav", "проверка связи"));
//
// Thread rule: plain functions; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlisk::test {

// Why a spoken test cannot run here: no display (the test desktop of
// scripts/with-desktop is not up), or espeak-ng, paplay or a program of
// `more` is not installed. None when it can run.
std::optional<std::string> speech_desktop_missing(const std::vector<std::string>& more = {});

struct SpeechOptions {
  int words_per_minute = 150;
  bool ssml = false;  // the text is SSML markup (pauses as <break/>)
};

// Writes `text` spoken in Russian to the WAV file `wav`; whether espeak-ng
// succeeded.
bool speak_to_file(const std::filesystem::path& wav, const std::string& text,
                   SpeechOptions options = {});

}  // namespace orlisk::test
