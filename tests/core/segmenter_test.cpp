/*
 * Covers the splitting of a stream of speech and silence frames into segments, and the joining of
 * the transcripts of neighbouring chunks. Frames go in one at a time through push(), which gathers
 * what closes on the way; finish_segments() then yields the segment still open, if there is one. A
 * Segment holds its number, its first frame and the frame after its last.
 */
#include "core/segmenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlisk {
namespace {

// Pushes frames; returns every segment closed along the way.
std::vector<Segment> push(Segmenter& s, std::size_t n, bool speech) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (auto seg = s.push_frame(speech)) out.push_back(*seg);
  }
  return out;
}

TEST(Segmenter, SilenceAloneMakesNoSegment) {
  Segmenter s = Segmenter::streaming();
  EXPECT_TRUE(push(s, 1000, false).empty());
  EXPECT_EQ(s.frames_seen, 1000u);
  EXPECT_EQ(s.finish_segments(), std::nullopt);
}

TEST(Segmenter, PauseClosesSegmentWithoutItsSilence) {
  Segmenter s = Segmenter::streaming();
  EXPECT_TRUE(push(s, 10, false).empty());
  EXPECT_TRUE(push(s, 1, true).empty());
  // The pause limit is 46 silent frames: frames 11 to 55 make 45 and close nothing, and the next
  // one does.
  EXPECT_TRUE(push(s, 45, false).empty());
  EXPECT_EQ(s.push_frame(false), (Segment{0, 10, 11}));  // frame 56
  EXPECT_EQ(s.finish_segments(), std::nullopt);
}

TEST(Segmenter, SpeechResetsThePauseCount) {
  Segmenter s = Segmenter::streaming();
  push(s, 1, true);
  EXPECT_TRUE(push(s, 45, false).empty());
  EXPECT_TRUE(push(s, 1, true).empty());  // frame 46
  EXPECT_TRUE(push(s, 45, false).empty());
  // The earlier 45 silent frames lie inside the segment; only the pause after frame 46 is left
  // out, so the end is 47.
  EXPECT_EQ(s.push_frame(false), (Segment{0, 0, 47}));
}

TEST(Segmenter, LongSpeechIsCutAtTheLengthLimit) {
  Segmenter s = Segmenter::streaming();
  std::vector<Segment> closed = push(s, 500, true);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], (Segment{0, 0, 468}));
  // The cut loses no frame: the next segment starts at 468, where the first ended, and holds the
  // remaining 32. Finishing also clears it, so a second call has nothing to return.
  EXPECT_EQ(s.finish_segments(), (Segment{1, 468, 500}));
  EXPECT_EQ(s.finish_segments(), std::nullopt);
}

TEST(Segmenter, FinishEndsAfterLastSpeech) {
  Segmenter s = Segmenter::streaming();
  push(s, 5, false);
  push(s, 16, true);  // frames 5..20
  push(s, 9, false);  // 30 frames seen
  // The end is 21, one past the last speech frame, not the 30 frames seen.
  EXPECT_EQ(s.finish_segments(), (Segment{0, 5, 21}));
}

TEST(Segmenter, ZeroLimitsCountAsOne) {
  Segmenter s = Segmenter::make(0, 0, 0);
  EXPECT_EQ(s.push_frame(true), (Segment{0, 0, 1}));  // length limit 1
  Segmenter t = Segmenter::make(0, 1000, 0);          // silence limit 1, length 1000
  EXPECT_EQ(t.push_frame(true), std::nullopt);
  EXPECT_EQ(t.push_frame(false), (Segment{0, 0, 1}));
}

TEST(JoinChunkTranscripts, DropsRepeatedSeamWords) {
  struct Case {
    std::vector<std::string> texts;
    std::string joined;
  };
  // Words at the end of the joined text that repeat at the start of the next chunk are dropped
  // from that chunk, ignoring case and trailing marks, so the first spelling stays. The repeat
  // must touch the seam, and a run of six words is too long to count as one.
  const Case cases[] = {
      {{"мы поедем завтра утром", "завтра утром в город"}, "мы поедем завтра утром в город"},
      {{"Hello world.", "World, again"}, "Hello world. again"},
      {{"a b c d e f", "a b c d e f g"}, "a b c d e f a b c d e f g"},
      {{"a b c", "b x"}, "a b c b x"},
      {{"", "  ", "один\nдва", "", "два три"}, "один два три"},
      {{}, ""},
      {{"«Да", "да"}, "«Да да"},       // leading marks take part in the comparison
      {{"ЁЖ!?", "ёж."}, "ЁЖ!?"},
      {{"x İ", "i̇ y"}, "x İ y"},        // İ lower-cases to i + U+0307
      {{"a b", "b", "b c"}, "a b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(join_chunk_transcripts(c.texts), c.joined);
  }
}

}  // namespace
}  // namespace orlisk
