#include "core/normalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orlisk {
namespace {

// frames of kFrameSamples samples; frame f gets a square wave of amplitude amp(f).
template <class Amp>
std::vector<std::int16_t> frames(std::size_t count, Amp amp) {
  std::vector<std::int16_t> out;
  for (std::size_t f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      std::int16_t a = amp(f);
      out.push_back(static_cast<std::int16_t>(i % 2 ? a : -a));
    }
  }
  return out;
}

TEST(FrameEnergies, RmsPerFrame) {
  std::vector<std::int16_t> s = frames(2, [](std::size_t f) -> std::int16_t { return f ? 32767 : 0; });
  s.push_back(32767);  // a short last frame
  std::vector<float> e = frame_energies(s);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], 0.0f);
  EXPECT_FLOAT_EQ(e[1], 1.0f);
  EXPECT_FLOAT_EQ(e[2], 1.0f);
  EXPECT_TRUE(frame_energies({}).empty());
}

TEST(TrimSilence, KeepsSixFramesAroundSpeech) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t speech_from, speech_to;  // inclusive frames of speech
    std::size_t begin, end;              // expected sample range
  };
  const Case cases[] = {
      {"middle", 100, 10, 20, 2048, 13824},
      {"starts early", 100, 3, 20, 0, 27 * 512},
      {"lasts to the end", 100, 50, 99, 44 * 512, 100 * 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rec = frames(c.count, [&](std::size_t f) -> std::int16_t {
      return f >= c.speech_from && f <= c.speech_to ? 10000 : 30;
    });
    std::vector<std::int16_t> out = trim_silence(rec);
    std::vector<std::int16_t> want(rec.begin() + c.begin, rec.begin() + c.end);
    EXPECT_EQ(out, want);
  }
}

TEST(TrimSilence, ReturnsWholeRecordingWhenNothingIsLoud) {
  std::vector<std::vector<std::int16_t>> recs = {
      {},
      std::vector<std::int16_t>(300, 20000),                     // under one frame
      frames(1, [](std::size_t) -> std::int16_t { return 30000; }),
      frames(50, [](std::size_t) -> std::int16_t { return 5000; }),  // steady level
      frames(50, [](std::size_t f) -> std::int16_t { return f == 7 ? 130 : 0; }),  // 0.00397
  };
  for (std::size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trim_silence(recs[i]), recs[i]);
  }
}

TEST(NormalizePeak, GainRules) {
  struct Case {
    std::vector<std::int16_t> in, out;
  };
  const Case cases[] = {
      {{1000, -500}, {8000, -4000}},  // gain ~23.2 is capped at 8
      {{20000, -10000}, {23197, -11599}},
      {{23198, 5}, {23198, 5}},            // would get quieter: unchanged
      {{-32768, 100}, {-32768, 100}},      // -32768 counts as peak 32768
      {{0, 0, 0}, {0, 0, 0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> s = c.in;
    normalize_peak(s, kTargetPeakDbfs);
    EXPECT_EQ(s, c.out);
  }
}

TEST(NormalizePeak, HalvesRoundAwayFromZero) {
  // A target that gives a gain of exactly 1.5 on a peak of 20000, so that
  // odd samples land on halves.
  const float target = 20.0f * std::log10(30000.0f / 32767.0f);
  ASSERT_EQ(std::pow(10.0f, target / 20.0f) * 32767.0f / 20000.0f, 1.5f);
  std::vector<std::int16_t> s = {20000, 5, -5, 3, -3};
  normalize_peak(s, target);
  EXPECT_EQ(s[0], 30000);
  EXPECT_EQ(s[1], 8);   // 7.5
  EXPECT_EQ(s[2], -8);  // -7.5
  EXPECT_EQ(s[3], 5);   // 4.5
  EXPECT_EQ(s[4], -5);
}

}  // namespace
}  // namespace orlisk
