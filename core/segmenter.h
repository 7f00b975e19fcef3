// The streaming segmenter and the joining of segment transcripts.
//
// In streaming mode the recording is cut into speech segments while the
// user speaks. The streaming session decides for each 512-sample frame
// whether it is speech and feeds that decision to a Segmenter, which reports
// a Segment when a pause of silence_ms closes it or when it reaches
// max_segment_ms. Each segment is recognised on its own, and
// join_chunk_transcripts joins the texts, dropping up to five words that two
// neighbouring segments both heard across their seam.
//
//   Segmenter seg = Segmenter::streaming();
//   for (each frame) if (auto s = seg.push_frame(is_speech)) send(s->start_frame * 512, ...);
//   if (auto s = seg.finish_segments()) send(...);
//
// Thread rule: a Segmenter is a plain value owned by one streaming session;
// join_chunk_transcripts is a pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlisk {

inline constexpr std::uint32_t kStreamSilenceMs = 1500;
inline constexpr std::uint32_t kStreamMaxSegmentMs = 15000;
inline constexpr std::uint32_t kStreamFrameMs = 32;  // 512 samples at 16 kHz
// Longest run of words looked for at a seam between two segment texts.
inline constexpr std::size_t kMaxSeamWords = 5;

struct Segment {
  std::uint64_t index = 0;        // 0, 1, 2, ... in closing order
  std::uint64_t start_frame = 0;  // inclusive
  std::uint64_t end_frame = 0;    // exclusive

  bool operator==(const Segment&) const = default;
};

struct Segmenter {
  bool in_segment = false;
  std::uint64_t start_frame = 0;
  std::uint64_t frames_seen = 0;       // the next frame's index
  std::uint64_t last_speech_frame = 0;
  std::uint64_t silence_frames = 0;    // since the last speech frame of the open segment
  std::uint64_t next_index = 0;
  std::uint32_t silence_ms = kStreamSilenceMs;
  std::uint32_t max_segment_ms = kStreamMaxSegmentMs;
  std::uint32_t frame_ms = kStreamFrameMs;

  // A fresh segmenter with the given limits.
  static Segmenter make(std::uint32_t silence_ms, std::uint32_t max_segment_ms,
                        std::uint32_t frame_ms);
  // The one the streaming session uses: 1500 ms pause, 15000 ms length, 32 ms frames.
  static Segmenter streaming() { return make(kStreamSilenceMs, kStreamMaxSegmentMs, kStreamFrameMs); }

  // Counts one frame; returns the segment it closed, if any.
  std::optional<Segment> push_frame(bool is_speech);
  // Closes the open segment at the end of the recording; nothing when none is open.
  std::optional<Segment> finish_segments();
};

// The non-blank texts' words in order, joined with single spaces, with the
// longest repeated run of at most kMaxSeamWords words at each seam dropped.
// Empty when no text holds a word.
std::string join_chunk_transcripts(std::span<const std::string> texts);

}  // namespace orlisk
