/*
 * Checks how the pieces of a cloud transcription request are built: samples become a WAV file, the
 * language hint and vocabulary become a language code and a prompt, and a long prompt is cut to a
 * byte budget. The tests call free functions and compare whole results, so they need no server and
 * share no state. Boundary values sit in tables whose rows are traced by name or by vocabulary.
 */
#include "app/stt/cloud/cloud_form.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlisk {
namespace {

TEST(EncodeWav, HeaderAndLittleEndianSamples) {
  const std::vector<std::int16_t> samples{1, -2, 32767, -32768};
  auto wav = encode_wav(samples);
  ASSERT_TRUE(wav);
  // The explicit lengths keep the zero bytes, at which a plain C string would end. The first size
  // is 0x2c = 44: 36 header bytes after that field plus 8 bytes for four samples.
  const std::string expected = std::string("RIFF") + std::string("\x2c\0\0\0", 4) + "WAVEfmt " +
                               std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                               std::string("\x80\x3e\0\0\x00\x7d\0\0\x02\0\x10\0", 12) + "data" +
                               std::string("\x08\0\0\0", 4) +
                               std::string("\x01\x00\xfe\xff\xff\x7f\x00\x80", 8);
  EXPECT_EQ(*wav, expected);
}

TEST(EncodeWav, TwentyFiveMebibyteCap) {
  // The 44 header bytes count towards the cap: 13107178 * 2 + 44 = 26214400, exactly the limit,
  // and one more sample makes 26214402.
  std::vector<std::int16_t> samples(13107178);
  auto ok = encode_wav(samples);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 26214400u);
  samples.push_back(0);
  auto too_big = encode_wav(samples);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message, "audio chunk 26214402 B exceeds 26214400 B limit");
}

TEST(CloudPrompt, ByLanguageHint) {
  struct Case {
    LanguageHint hint;
    std::string vocabulary;
    std::optional<std::string> prompt;
  };
  const Case cases[] = {
      {LanguageHint::Ru, "", "Голосовое сообщение на русском языке."},
      {LanguageHint::Ru, "  Kubernetes, gRPC \n", "Голосовое сообщение на русском языке. Kubernetes, gRPC"},
      {LanguageHint::En, "", std::nullopt},
      {LanguageHint::En, " \t ", std::nullopt},
      {LanguageHint::En, " Kafka ", "Kafka"},
      {LanguageHint::Auto, "", std::nullopt},
      {LanguageHint::Auto, "Kafka", "Kafka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vocabulary);
    EXPECT_EQ(cloud_prompt(c.hint, c.vocabulary), c.prompt);
  }
  EXPECT_EQ(cloud_language(LanguageHint::Ru), "ru");
  EXPECT_EQ(cloud_language(LanguageHint::En), "en");
  EXPECT_EQ(cloud_language(LanguageHint::Auto), std::nullopt);
}

// A text of `size` bytes of 'a' with the given bytes replaced.
std::string filled(std::size_t size, std::vector<std::pair<std::size_t, char>> marks) {
  std::string s(size, 'a');
  for (auto [at, ch] : marks) s[at] = ch;
  return s;
}

// The budget is 850 bytes. A comma past its half, 425, wins even over a later space. A comma at or
// before half rules out the spaces too, so the cut falls at 850; spaces count only when there is
// no comma.
TEST(CutPrompt, CommaThenSpaceThenBudget) {
  struct Case {
    const char* name;
    std::string prompt;
    std::size_t expected_size;
  };
  std::string euros;
  for (int i = 0; i < 300; ++i) euros += "€";  // 900 bytes, 3 per character
  // 850 is no multiple of 3, so the euro text has to stop at 849 = 283 * 3.
  const Case cases[] = {
      {"short prompt untouched", filled(850, {{100, ','}}), 850},
      {"comma past half", filled(900, {{600, ','}, {700, ' '}}), 600},
      {"comma before half ignores spaces", filled(900, {{300, ','}, {500, ' '}, {800, ' '}}), 850},
      {"no comma, space past half", filled(900, {{700, ' '}}), 700},
      {"no comma, space before half", filled(900, {{200, ' '}}), 850},
      {"comma at exactly half", filled(900, {{425, ','}}), 850},
      {"comma just past half", filled(900, {{426, ','}}), 426},
      {"comma at the budget is not before it", filled(900, {{850, ','}}), 850},
      {"character boundary", euros, 849},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cut = cut_prompt(c.prompt);
    EXPECT_EQ(cut.size(), c.expected_size);
    EXPECT_EQ(cut, c.prompt.substr(0, c.expected_size));
  }
}

// The cut at the comma leaves 600 bytes ending in the space at 599, which trimming then removes.
TEST(CutPrompt, TrimsAfterCutting) {
  std::string p = filled(900, {{599, ' '}, {600, ','}});
  EXPECT_EQ(cut_prompt(p), p.substr(0, 599));
}

}  // namespace
}  // namespace orlisk
