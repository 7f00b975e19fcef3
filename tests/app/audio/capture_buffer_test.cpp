/*
 * Checks the audio path from capture callback to 16-bit PCM at 16 kHz. Resampling, PCM conversion,
 * channel mixing and the level calculation are also tested as free functions, on small inputs with
 * hand-worked results. The CaptureBuffer tests first call reset with a rate and a channel count,
 * then feed callbacks and read the size, the level or the samples. Stored samples are mono, so
 * sizes count frames rather than interleaved values, and taking the samples empties the buffer.
 */
#include "app/audio/capture_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orlisk {
namespace {

TEST(Resample, LengthsAndValues) {
  struct Case {
    std::string name;
    std::uint32_t rate;
    std::size_t in;
    std::size_t out;
  };
  const Case cases[] = {
      {"48 kHz keeps every third sample", 48000, 48000, 16000},
      {"44.1 kHz: ceil(441 / 2.75625)", 44100, 441, 160},
      {"16 kHz passes through", 16000, 777, 777},
      {"8 kHz doubles", 8000, 10, 20},
      {"nothing in, nothing out", 44100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> in(c.in);
    // Every input value differs from its neighbours, so an output taken from the wrong index shows
    // up as a wrong value.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 1000.0f;
    std::vector<float> out = resample_to_16k(in, c.rate);
    ASSERT_EQ(out.size(), c.out);
    if (c.rate == 48000) {
      // At 48 kHz the step is exactly 3, so outputs fall on input samples and can be compared
      // without a tolerance. The stride of 997 checks 17 spots, the last being out[15952] against
      // in[47856].
      for (std::size_t i = 0; i < out.size(); i += 997) {
        EXPECT_EQ(out[i], in[3 * i]);
      }
    }
    if (c.rate == 16000) {
      EXPECT_EQ(out, in);
    }
  }
}

TEST(Resample, LastOutputInterpolatesTowardsTheLastInput) {
  // 441 samples at 44.1 kHz: the last output sits at 159 * 2.75625 = 438.24375,
  // between inputs 438 and 439, never reading past input 440.
  std::vector<float> in(441);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
  std::vector<float> out = resample_to_16k(in, 44100);
  ASSERT_EQ(out.size(), 160u);
  EXPECT_NEAR(out.back(), 438.24375f, 1e-4);
  // 8 kHz: the last output lies past the last input and holds its value.
  std::vector<float> two{0.25f, 0.75f};
  // The step is 0.5, so the outputs sit at positions 0, 0.5, 1 and 1.5. The second is halfway
  // between 0.25 and 0.75, and the fourth has no right neighbour to blend with.
  EXPECT_EQ(resample_to_16k(two, 8000), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.75f}));
}

TEST(Pcm16, ClampsAndRoundsTowardZero) {
  // 0.5 * 32767 is 16383.5, which truncates to 16383, and -0.5 gives -16383 where rounding down
  // would give -16384. Values beyond full scale are clamped first, so the lowest result is -32767,
  // and NaN becomes 0.
  const std::vector<float> in{0.5f, -1.0f, 1.0f, 1.7f, -3.0f, 0.0f, -0.5f, NAN};
  EXPECT_EQ(to_pcm16(in), (std::vector<std::int16_t>{16383, -32767, 32767, 32767, -32767, 0,
                                                     -16383, 0}));
}

TEST(CaptureBuffer, StereoCallbackMixesPairs) {
  CaptureBuffer buf;
  buf.reset(48000, 2);
  std::vector<float> cb(960);
  // Each frame averages to (0.5 - 0.25) / 2 = 0.125. The 960 interleaved values are 480 frames,
  // which become 160 samples at 16 kHz.
  for (std::size_t f = 0; f < 480; ++f) {
    cb[2 * f] = 0.5f;
    cb[2 * f + 1] = -0.25f;
  }
  buf.on_input_f32(cb);
  EXPECT_EQ(buf.size(), 480u);
  std::vector<std::int16_t> pcm = buf.take_samples(48000);
  ASSERT_EQ(pcm.size(), 160u);
  EXPECT_EQ(pcm[0], static_cast<std::int16_t>(0.125f * 32767.0f));
  EXPECT_EQ(buf.size(), 0u);  // the take empties the buffer
}

TEST(CaptureBuffer, MixingTable) {
  struct Case {
    std::string name;
    std::uint16_t channels;
    std::vector<float> in;
    std::vector<float> mono;
  };
  // In the partial-frame row 0.6 has no partner, so only (0.2 + 0.4) / 2 = 0.3 remains. With three
  // channels the first frame gives (0.3 + 0.3 + 0.6) / 3 = 0.4.
  const Case cases[] = {
      {"mono passes through", 1, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
      {"zero channels counts as one", 0, {0.1f, 0.2f}, {0.1f, 0.2f}},
      {"trailing partial frame dropped", 2, {0.2f, 0.4f, 0.6f}, {0.3f}},
      {"three channels", 3, {0.3f, 0.3f, 0.6f, 0.0f, 0.0f, 0.0f}, {0.4f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> got = mix_to_mono(c.in, c.channels);
    ASSERT_EQ(got.size(), c.mono.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.mono[i], 1e-6);
  }
}

TEST(CaptureBuffer, LevelFollowsEachCallback) {
  CaptureBuffer buf;
  buf.reset(16000, 1);
  std::vector<float> square(512);
  // The sign flips every 16 samples, so the plain mean is 0 while the root mean square is 1. A
  // meter that averaged signed values would read silence here.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 16) % 2 ? 1.0f : -1.0f;
  buf.on_input_f32(square);
  EXPECT_FLOAT_EQ(buf.level(), 1.0f);
  buf.on_input_f32(std::vector<float>{});  // a callback of 0 frames
  EXPECT_FLOAT_EQ(buf.level(), 1.0f);
  buf.on_input_f32(std::vector<float>(512, 0.0f));
  EXPECT_FLOAT_EQ(buf.level(), 0.0f);
  buf.on_input_f32(std::vector<float>(512, 0.25f));
  EXPECT_NEAR(buf.level(), 0.25f, 1e-6);
  buf.on_input_f32(std::vector<float>(512, 3.0f));  // louder than full scale
  EXPECT_FLOAT_EQ(buf.level(), 1.0f);
}

TEST(CaptureBuffer, SixteenBitInputScalesBy32767) {
  CaptureBuffer buf;
  buf.reset(16000, 2);
  // Both channels carry the same value, so mixing changes nothing. 16384 / 32767 * 32767 comes
  // back as 16384, whereas dividing by 32768 would give 0.5 and then 16383. -32768 lands just
  // below -1.0 and is clamped to -32767.
  const std::vector<std::int16_t> in{-32768, -32768, 16384, 16384, 32767, 32767};
  buf.test_on_input_i16(in);
  EXPECT_EQ(buf.take_samples(16000), (std::vector<std::int16_t>{-32767, 16384, 32767}));
}

TEST(CaptureBuffer, TenMinuteCapAt48kHz) {
  CaptureBuffer buf;
  buf.reset(48000, 1);
  const std::vector<float> second(48000, 0.5f);
  // The cap is a duration, so its sample count follows the rate: 600 s * 48000 = 28,800,000 here
  // and 600 s * 16000 = 9,600,000 below.
  for (int s = 0; s < 600; ++s) buf.on_input_f32(second);
  EXPECT_EQ(buf.size(), 28'800'000u);
  EXPECT_NEAR(buf.level(), 0.5f, 1e-6);
  buf.on_input_f32(std::vector<float>(4800, 0.1f));  // dropped, level frozen
  EXPECT_EQ(buf.size(), 28'800'000u);
  EXPECT_NEAR(buf.level(), 0.5f, 1e-6);
  // A partial last callback fills the buffer exactly to the cap.
  buf.reset(16000, 1);
  // 599 callbacks store 9,584,000 samples, which leaves room for 16,000. Of the next 16,123 the
  // last 123 are cut off, rather than the whole callback being refused.
  for (int s = 0; s < 599; ++s) buf.on_input_f32(std::vector<float>(16000, 0.0f));
  buf.on_input_f32(std::vector<float>(16000 + 123, 0.0f));
  EXPECT_EQ(buf.size(), 9'600'000u);
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// The overlay's level meter must never get a NaN from one bad sample.
TEST(RmsLevel, ANanSampleCountsAsSilence) {
  const float nan = std::nanf("");
  struct Case {
    std::vector<float> samples;
    float level;
  };
  // A NaN adds no energy but still counts in the divisor: {nan, 1, 1, 1} gives sqrt(3 / 4), about
  // 0.866, not 1. No samples give 0 instead of a division by zero, and {2} is clamped to 1.
  const Case cases[] = {
      {{nan}, 0.0f},
      {{nan, 0.0f, 0.0f, 0.0f}, 0.0f},
      {{nan, 1.0f, 1.0f, 1.0f}, std::sqrt(0.75f)},
      {{}, 0.0f},
      {{2.0f}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples.size());
    const float level = rms_level(c.samples);
    EXPECT_FALSE(std::isnan(level));
    EXPECT_FLOAT_EQ(level, c.level);
  }
}

}  // namespace
}  // namespace orlisk
