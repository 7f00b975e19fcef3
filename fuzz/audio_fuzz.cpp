// The audio path over arbitrary samples: mono mix, input level, resampling
// to 16 kHz, 16-bit conversion, silence trimming, peak normalisation and
// the streaming segmenter. Checks the lengths each step promises, that the
// level is a number in 0..1, that trimming returns a stretch of its input
// and that normalising never makes a recording quieter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/audio/capture_buffer.h"
#include "core/normalize.h"
#include "core/segmenter.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

int peak(std::span<const std::int16_t> s) {
  int p = 0;
  for (std::int16_t x : s) p = std::max(p, std::abs(static_cast<int>(x)));
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlisk;
  if (size < 4) return 0;
  const std::uint16_t channels = data[0] % 9;
  static constexpr std::uint32_t kRates[] = {8000, 11025, 16000, 22050, 44100, 48000, 96000, 7};
  const std::uint32_t rate = kRates[data[1] % 8];
  data += 4;
  size -= 4;

  // The bytes as float samples (any bit pattern: NaN, infinities too).
  std::vector<float> interleaved(size / sizeof(float));
  if (!interleaved.empty()) std::memcpy(interleaved.data(), data, interleaved.size() * sizeof(float));
  std::vector<float> mono = mix_to_mono(interleaved, channels);
  check(channels <= 1 ? mono.size() == interleaved.size()
                      : mono.size() == interleaved.size() / channels);
  const float level = rms_level(mono);
  check(!std::isnan(level) && level >= 0.0f && level <= 1.0f);

  std::vector<float> resampled = resample_to_16k(mono, rate);
  if (!mono.empty() && rate != kTargetSampleRate) {
    const double step = static_cast<double>(rate) / kTargetSampleRate;
    check(resampled.size() == static_cast<std::size_t>(std::ceil(mono.size() / step)));
  }
  std::vector<std::int16_t> pcm = to_pcm16(resampled);
  check(pcm.size() == resampled.size());

  // The bytes as 16-bit samples, as the recording reaches the pipeline.
  std::vector<std::int16_t> rec(size / 2);
  if (!rec.empty()) std::memcpy(rec.data(), data, rec.size() * 2);
  std::vector<std::int16_t> trimmed = trim_silence(rec);
  check(trimmed.size() <= rec.size());
  check(trimmed.empty() ||
        std::search(rec.begin(), rec.end(), trimmed.begin(), trimmed.end()) != rec.end());
  const int before = peak(trimmed);
  normalize_peak(trimmed, kTargetPeakDbfs);
  check(peak(trimmed) >= before);

  // One frame decision per byte.
  Segmenter seg = Segmenter::streaming();
  std::uint64_t next_start = 0, index = 0;
  auto take = [&](const std::optional<Segment>& s) {
    if (!s) return;
    check(s->index == index++);
    check(s->start_frame >= next_start && s->end_frame > s->start_frame);
    check(s->end_frame <= seg.frames_seen);
    next_start = s->end_frame;
  };
  for (std::size_t i = 0; i < size; ++i) take(seg.push_frame(data[i] & 1));
  take(seg.finish_segments());
  check(!seg.in_segment);
  return 0;
}
