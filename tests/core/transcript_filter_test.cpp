#include "core/transcript_filter.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

std::string repeat(std::string_view word, int n, std::string_view sep = " ") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out.append(sep);
    out.append(word);
  }
  return out;
}

TEST(FilterTranscript, RemovesArtefacts) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"[Music] Привет", "Привет"},
      {"[музыка]", ""},
      {"[Music playing] Привет", "Привет"},
      {"Привет [", "Привет ["},
      {"[[music]]", "]"},
      {"Привет [шум", "Привет [шум"},  // an unclosed span holds no whole tag
      {"Привет [тихий шум]", "Привет"},
      {"а ] б", "а ] б"},
      // A tag word goes in brackets or parentheses, or when it is all that
      // was said; in the user's own sentence it stays.
      {"I love music.", "I love music."},
      {"Turn down the music please", "Turn down the music please"},
      {"Silence is golden.", "Silence is golden."},
      {"(music)", ""},
      {"[Music]", ""},
      {"Music.", ""},
      {"Music. Applause!", ""},
      {"(Music) Привет, (applause)", "Привет,"},
      {"(music) и Music. и [MUSIC]", "и Music. и"},
      {"[BLANK_AUDIO]", ""},
      {repeat("да", 10), ""},
      {repeat("да", 9), repeat("да", 9)},
      {"a a a a b b b b c c c c", "a a a a b b b b c c c c"},  // 3 of 12: exactly 0.25
      {"a a a a b b b b c c c c c", ""},                        // 3 of 13
      {repeat("да", 10, "-"), ""},
      {repeat("Да", 10, " — "), ""},
      // A credit takes only its own sentence.
      {"Субтитры сделал кто-то", ""},
      {"Привет, субтитры сделал кто-то", ""},
      {"Ну вот. Субтитры сделал кто-то. Ещё текст", "Ну вот. Ещё текст"},
      {"Встреча в три часа. Субтитры сделал DimaTorzok", "Встреча в три часа."},
      {"РЕДАКТОР СУБТИТРОВ А.Синецкая", ""},
      {"Редактор субтитров А. Синецкая", ""},
      {"Субтитры DimaTorzok", ""},
      {"Спасибо за просмотр!", ""},
      // A closing phrase goes only when it is all there is: after the
      // user's own words it is theirs.
      {"Всем пока. Спасибо за просмотр!", "Всем пока. Спасибо за просмотр!"},
      {"Итак, задача решена. Продолжение следует... Подписывайтесь на канал!",
       "Итак, задача решена. Продолжение следует... Подписывайтесь на канал!"},
      {"Продолжение следует... Подписывайтесь на канал!", ""},
      {"Спасибо за просмотр! Субтитры сделал DimaTorzok", ""},
      {"Спасибо за просмотр, друзья", "Спасибо за просмотр, друзья"},
      {"Спасибо   за просмотр", ""},
      {"«Продолжение следует...»", ""},
      {" \t Привет   мир \n", "Привет мир"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(filter_transcript(c.in), c.out);
  }
}

// Recognisers write a sound as a description in square brackets or
// parentheses; the description goes whole, brackets included, whatever its
// other words, and a text that was only that is empty. A tag word outside
// brackets, or brackets that hold more than words, stay as they were.
TEST(FilterTranscript, BracketedSoundDescriptionsGoWhole) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"[Music playing] Привет", "Привет"},
      {"(upbeat music)", ""},
      {"[MUSIC PLAYING]", ""},
      {"(soft music)", ""},
      {"(музыка)", ""},
      {"(Тихая музыка) Привет, как дела?", "Привет, как дела?"},
      {"[шум дождя] Я дома.", "Я дома."},
      {"Ну всё (тишина) пока.", "Ну всё пока."},
      {"I'm home (crowd noise).", "I'm home."},
      {"(Music). Hello there.", "Hello there."},
      {"Hi. [people's laughter] Bye.", "Hi. Bye."},
      {"(background-music) OK", "OK"},
      {"[Blank_Audio]", ""},
      // Outside brackets, or brackets that hold no tag word or more than
      // words, nothing changes.
      {"I love music.", "I love music."},
      {"Включи музыку.", "Включи музыку."},
      {"Музыка играет громко.", "Музыка играет громко."},
      {"Шум и тишина.", "Шум и тишина."},
      {"Купи хлеб (и молоко).", "Купи хлеб (и молоко)."},
      {"Жанр (музыки) не важен.", "Жанр (музыки) не важен."},
      {"Смотри (music.mp3) файл.", "Смотри (music.mp3) файл."},
      {"f(x) = (a + b) music", "f(x) = (a + b) music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(filter_transcript(c.in), c.out);
  }
}

// The English closing lines and credits such recognisers write on silence,
// and music notes, go like the Russian ones: only when they are the whole
// text.
TEST(FilterTranscript, EnglishArtefactsAndMusicNotes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Thanks for watching!", ""},
      {"Thank you for watching.", ""},
      {"THANK YOU FOR WATCHING", ""},
      {"Subtitles by the Amara.org community", ""},
      {"Thanks for watching! Subtitles by the Amara.org community", ""},
      {"♪ ♪", ""},
      {"♪", ""},
      {"♪♪♪", ""},
      {"🎵 🎶", ""},
      {"[Music] ♪ ♪", ""},
      {"♪ Music ♪", ""},
      {"Thank you so much for watching!", ""},
      {"Don't forget to subscribe.", ""},
      {"Please subscribe to my channel.", ""},
      {"To be continued...", ""},
      {"Thanks for watching my dog.", "Thanks for watching my dog."},
      {"Please subscribe me to the list.", "Please subscribe me to the list."},
      {"♪ music lessons ♪", "♪ music lessons ♪"},
      {"...", "..."},
      {"Thanks for watching the kids yesterday.", "Thanks for watching the kids yesterday."},
      {"Thank you for watching, everyone.", "Thank you for watching, everyone."},
      {"See you soon. Thanks for watching!", "See you soon. Thanks for watching!"},
      {"♪ Happy birthday to you ♪", "♪ Happy birthday to you ♪"},
      {"I found subtitles by the Amara.org community online.",
       "I found subtitles by the Amara.org community online."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(filter_transcript(c.in), c.out);
  }
}

// Cheap properties over awkward inputs: valid UTF-8 stays valid and the
// text never grows.
TEST(FilterTranscript, NeverGrowsAndKeepsUtf8Valid) {
  const std::string inputs[] = {
      "İ[İ]İ music İ",   "[ẞ] ẞ ß", "\u2028[\u3000music\u3000]\u2028", "ΣΣΣ [шум] ΣΣ",
      "[", "]", "[]", "-—-—", "\u00A0word\u00A0", "ёлка [тишина] ёж", "\xF0\x9F\x98\x80 [music",
  };
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    std::string out = filter_transcript(in);
    EXPECT_LE(out.size(), in.size());
    EXPECT_TRUE(unicode::is_valid_utf8(out));
  }
  std::string bad = "\xFF[music]\xC3";  // invalid bytes are passed through, not expanded
  EXPECT_LE(filter_transcript(bad).size(), bad.size());
}

}  // namespace
}  // namespace orlisk
