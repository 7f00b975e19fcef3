/*
 * Groups per-frame speech decisions into numbered frame ranges, and stitches recognised texts
 * together. push_frame opens a segment on a speech frame and closes it after a long enough pause
 * or at full length; finish_segments closes what is still open, so it belongs after the last
 * frame. join_chunk_transcripts uses no segmenter state and compares words by seam_key.
 */
#include "core/segmenter.h"

#include "core/lowered_text.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <vector>

namespace orlisk {
namespace {

struct Limits {
  std::uint64_t silence_frames;
  std::uint64_t length_frames;
};

// Whole frames, rounded down: 1500 ms at 32 ms gives 46, and 15000 ms gives 468. The minimum of 1
// matters in push_frame, where a pause limit of 0 would close a segment on its first speech frame.
Limits limits_of(const Segmenter& s) {
  const std::uint64_t f = s.frame_ms == 0 ? 1 : s.frame_ms;
  return {std::max<std::uint64_t>(1, s.silence_ms / f),
          std::max<std::uint64_t>(1, s.max_segment_ms / f)};
}

Segment close_segment(Segmenter& s, std::uint64_t end_frame) {
  s.in_segment = false;
  s.silence_frames = 0;
  return {s.next_index++, s.start_frame, end_frame};
}

// Recognisers end a segment's last word with a mark that the next segment
// may not repeat, so trailing sentence punctuation and case do not count.
std::string seam_key(std::string_view word) {
  std::size_t end = word.size();
  while (end > 0 && std::string_view("!,.;?:").find(word[end - 1]) != std::string_view::npos) {
    --end;
  }
  return lower_text(word.substr(0, end));
}

}  // namespace

Segmenter Segmenter::make(std::uint32_t silence_ms, std::uint32_t max_segment_ms,
                          std::uint32_t frame_ms) {
  Segmenter s;
  s.silence_ms = silence_ms;
  s.max_segment_ms = max_segment_ms;
  s.frame_ms = frame_ms;
  return s;
}

std::optional<Segment> Segmenter::push_frame(bool is_speech) {
  const Limits lim = limits_of(*this);
  const std::uint64_t c = frames_seen++;
  if (is_speech) {
    if (!in_segment) {
      in_segment = true;
      start_frame = c;
    }
    last_speech_frame = c;
    silence_frames = 0;
  } else {
    if (!in_segment) return std::nullopt;
    ++silence_frames;
  }
  // The trailing pause is not part of the segment.
  if (silence_frames >= lim.silence_frames) return close_segment(*this, last_speech_frame + 1);
  // Checked after the pause, so when both limits fall on one frame the silent tail is still
  // trimmed. A segment closed here keeps the silence counted so far.
  if (frames_seen - start_frame >= lim.length_frames) return close_segment(*this, frames_seen);
  return std::nullopt;
}

std::optional<Segment> Segmenter::finish_segments() {
  const bool was_open = in_segment;
  in_segment = false;
  if (!was_open) return std::nullopt;
  const std::uint64_t end = std::min(std::max(frames_seen, start_frame + 1),
                                     std::max(last_speech_frame + 1, start_frame + 1));
  return close_segment(*this, end);
}

std::string join_chunk_transcripts(std::span<const std::string> texts) {
  std::vector<std::string_view> words;
  std::vector<std::string> keys;
  for (const std::string& text : texts) {
    std::vector<std::string_view> fresh = split_words(text);
    if (fresh.empty()) continue;
    std::vector<std::string> fresh_keys;
    fresh_keys.reserve(fresh.size());
    for (std::string_view w : fresh) fresh_keys.push_back(seam_key(w));

    std::size_t overlap = 0;
    // Tries the longest run first: "we go to the" and "To the shop" differ at 3 words and match at
    // 2, giving "we go to the shop" in the earlier text's spelling. The first text finds words
    // empty and skips the loop.
    for (std::size_t k = std::min({kMaxSeamWords, words.size(), fresh.size()}); k > 0; --k) {
      if (std::equal(keys.end() - static_cast<std::ptrdiff_t>(k), keys.end(), fresh_keys.begin())) {
        overlap = k;
        break;
      }
    }
    words.insert(words.end(), fresh.begin() + static_cast<std::ptrdiff_t>(overlap), fresh.end());
    keys.insert(keys.end(), fresh_keys.begin() + static_cast<std::ptrdiff_t>(overlap),
                fresh_keys.end());
  }
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  return out;
}

}  // namespace orlisk
