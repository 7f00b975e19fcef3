// The recognition artefact filter.
//
// Recognisers trained on subtitled video write text nobody said: bracketed
// sound tags ("[music]"), runs of one word repeated over silence, subtitle
// credits and the closing lines of video channels; services may also answer
// with control characters (control_chars.h), which are removed first. Every
// recognised text passes filter_transcript before it leaves a recogniser.
// Bracketed tags are cut out, and so is a sound description: a pair of
// square brackets or parentheses that holds only words, one of them a tag
// word of either language ("[Music playing]", "(upbeat music)",
// "(тихая музыка)"), brackets included. Tag words in other brackets
// ("(music" ) or all that was said ("Music.") go too; a tag word in a
// sentence of the user's stays ("Turn down the music please", "Включи
// музыку").
// A repetition run, a text of nothing but music notes ("♪ ♪") and a text
// that is nothing but a closing phrase empty the whole text (nothing usable
// was said); a closing phrase after the user's own words is theirs and
// stays. A sentence that holds a credit goes, the user's other sentences
// stay.
//
//   filter_transcript("[Music] Привет")                          == "Привет"
//   filter_transcript("[Music playing] Привет")                  == "Привет"
//   filter_transcript("Thanks for watching!")                    == ""
//   filter_transcript("Всем пока. Спасибо за просмотр!")          == "Всем пока. Спасибо за просмотр!"
//   filter_transcript("Ну вот. Субтитры сделал DimaTorzok")      == "Ну вот."
//
// Thread rule: pure function, safe from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orlisk {

// All lists are lower case.
inline constexpr std::array<std::string_view, 10> kTranscriptTags = {
    "[sounds of a game]", "[music]", "[applause]", "[laughter]", "[silence]",
    "[noise]", "[blank_audio]", "[музыка]", "[шум]", "[тишина]"};
inline constexpr std::array<std::string_view, 6> kTranscriptTagWords = {
    "music", "noise", "silence", "applause", "laughter", "blank_audio"};
// The Russian tag words, which go only inside a sound description: unlike
// the English ones, recognisers never write them bare for a sound.
inline constexpr std::array<std::string_view, 3> kRussianTagWords = {"музыка", "шум", "тишина"};
// The first entry is the nickname that fills the credit lines such
// recognisers hallucinate most often.
inline constexpr std::array<std::string_view, 8> kCreditPhrases = {
    "dimatorzok",          "субтитры сделал",     "субтитры делал",
    "субтитры создавал",   "субтитры добавил",    "субтитры подготовил",
    "субтитры предоставлены", "редактор субтитров"};
inline constexpr std::array<std::string_view, 15> kClosingPhrases = {
    "спасибо за просмотр",    "продолжение следует",
    "подписывайтесь на канал", "не забудьте подписаться",
    "ставьте лайки и подписывайтесь", "thanks for watching",
    "thank you for watching", "thank you so much for watching",
    "thanks so much for watching", "to be continued",
    "subscribe to my channel", "please subscribe to my channel",
    "please subscribe",       "don't forget to subscribe",
    "subtitles by the amara.org community"};
// Music notes, which such recognisers write for music and singing.
inline constexpr std::u32string_view kMusicNotes = U"\u2669\u266A\u266B\u266C\U0001F3B5\U0001F3B6\U0001F3BC";

// The text without control characters (but line feed and tab) and
// recognition artefacts, trimmed; empty when nothing
// usable was said. Never fails and never makes a text longer.
std::string filter_transcript(std::string_view text);

}  // namespace orlisk
