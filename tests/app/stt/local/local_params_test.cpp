/*
 * Checks the settings computed for local recognition: thread count, time budget, whisper
 * parameters, and the joining of recognised segments. The functions under test take plain values,
 * so no model is loaded and the environment is not read. Lengths are sample counts at 16000 a
 * second.
 */
#include "app/stt/local/local_params.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(LocalParams, ThreadCount) {
  struct Case {
    std::optional<std::string_view> env;
    unsigned cores;
    int threads;
  };
  // A usable variable is digits with at most one plus sign and a value above zero; anything else
  // falls back to the cores. The fallback is one less than the cores, kept between 2 and 8: 4
  // gives 3, 2 gives 2, 16 gives 8. Zero cores must give 2, although an unsigned 0 - 1 would wrap
  // to a huge number.
  const Case cases[] = {
      {"4", 16, 4},
      {"+4", 16, 4},
      {"12", 4, 12},  // the variable may exceed the cores
      {"0", 4, 3},
      {"-1", 4, 3},
      {" 4", 4, 3},
      {"4 ", 4, 3},
      {"four", 4, 3},
      {"4x", 4, 3},
      {"", 4, 3},
      {"+", 4, 3},
      {"++4", 4, 3},
      {"0x10", 4, 3},
      {"99999999999999999999999", 4, 3},  // overflows: ignored
      {std::nullopt, 4, 3},
      {std::nullopt, 2, 2},
      {std::nullopt, 1, 2},
      {std::nullopt, 0, 2},
      {std::nullopt, 9, 8},
      {std::nullopt, 16, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env.value_or("<unset>")) + " cores=" + std::to_string(c.cores));
    EXPECT_EQ(whisper_thread_count(c.env, c.cores), c.threads);
  }
}

TEST(LocalParams, RecognitionBudget) {
  struct Case {
    std::size_t samples;
    long long seconds;
  };
  // The budget is 25 times the audio length in whole seconds, but at least 45. 160000 samples are
  // 10 s and give 250; 28800 are 1.8 s and land exactly on 45.
  const Case cases[] = {
      {0, 45},      {16000, 45},   {28800, 45},  // 1.8 s
      {28817, 45},  {160000, 250}, {480000, 750},
      {16001, 45},  {30000, 46},   // 46.875 s truncated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(recognition_budget(c.samples).count(), c.seconds);
  }
}

TEST(LocalParams, ShortRecordingsDecodeAsOneSegmentWithoutContext) {
  // Recordings of 30 s or more keep the library's own values, so they are read from it and not
  // written down here.
  const whisper_full_params defaults = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  struct Case {
    std::size_t samples;
    bool no_context, single_segment;
  };
  const Case cases[] = {
      {1, true, true},
      {479999, true, true},
      {480000, defaults.no_context, defaults.single_segment},
      {960000, defaults.no_context, defaults.single_segment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    auto p = local_full_params(c.samples, LanguageHint::Ru, 3);
    EXPECT_EQ(p.no_context, c.no_context);
    EXPECT_EQ(p.single_segment, c.single_segment);
  }
}

TEST(LocalParams, LanguageAndPrompt) {
  struct Case {
    LanguageHint hint;
    std::string language, prompt;
  };
  const Case cases[] = {
      {LanguageHint::Auto, "ru", "Диктовка на русском языке."},
      {LanguageHint::Ru, "ru", "Диктовка на русском языке."},
      {LanguageHint::En, "en", "Voice dictation in English."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    auto p = local_full_params(16000, c.hint, 2);
    EXPECT_EQ(p.language, c.language);
    EXPECT_EQ(p.initial_prompt, c.prompt);
    // whisper_lang_id gives a negative number for a code it does not know.
    EXPECT_GE(whisper_lang_id(p.language), 0);
  }
}

TEST(LocalParams, JoinSegments) {
  struct Case {
    std::vector<std::string> segments;
    std::string joined;
  };
  // A space goes in when text precedes and the next segment does not start with one. The end of
  // the text is not looked at: "a" and "" give "a ", then "b" adds another space, hence "a  b".
  const Case cases[] = {
      {{}, ""},
      {{" Hello", " world"}, " Hello world"},
      {{"Hello", "world"}, "Hello world"},
      {{"", "a"}, "a"},
      {{"a", "", "b"}, "a  b"},
      {{"Привет", " мир"}, "Привет мир"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(join_segments(c.segments), c.joined);
  }
}

}  // namespace
}  // namespace orlisk
