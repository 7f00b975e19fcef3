// Filler removal: the hesitation sounds and the empty words a speaker puts
// between the words that carry the message.
//
// Most listed fillers are ordinary words too ("Какого типа этот файл?",
// "Сделай текст короче.", "Do you know where the keys are?", "Напиши в
// общем чате"). The recogniser's punctuation tells the two apart: a filler
// is set off by commas or other clause marks ("Он, типа, не придёт."), or
// opens a sentence before a comma ("Ну, это так."). Only such a filler
// goes; the same word inside a clause is the user's word and stays. Pure
// hesitation sounds (kHesitationSounds) go wherever they stand, except
// right after a number, where they are a unit ("5 мм", and "восемь мм" for
// the sounds that are units), and inside a file name, a path or a handle
// ("@um", text_words.h), where no listed word is a filler.
//
// Every decision is made on the text as given, so removing one filler
// never turns another into a word or back: an English filler before its
// comma and a set-off filler goes with it ("It's like, you know, really
// hard." loses both), unless the word before makes it a verb ("I'd like,
// you know, a coffee"). A filler takes the commas that only set it off:
// "Он, типа, не придёт." -> "Он не придёт.", "Ты придёшь, ну?" -> "Ты
// придёшь?". Its words are found whole, ignoring case: "в общем-то",
// "нууу" and "никак бы" hold no filler.
//
//   remove_fillers("Um, I think, uh, we should go.", fillers) == "I think we should go."
//   remove_fillers("Какого типа этот файл?", fillers)          == "Какого типа этот файл?"
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orlisk {

// Fillers that are only a sound, never a word (lower case). Every other
// filler is removed only where it is set off.
inline constexpr std::array<std::string_view, 6> kHesitationSounds = {"ээ", "мм", "ммм",
                                                                     "um", "uh", "uhh"};
// The hesitation sounds that are units of length too (millimetres,
// micrometres): after a number written in words they stay as well.
inline constexpr std::array<std::string_view, 2> kUnitSounds = {"мм", "um"};

// Of the two commas around a removed filler, both go ("Он, типа, не
// придёт." -> "Он не придёт."), but the first stays where it is the
// sentence's own: before a word of kCommaConjunctions ("Я думаю, ну, что
// он прав." -> "Я думаю, что он прав."), after a word or phrase of
// kIntroductoryWords that opens the sentence ("Well, you know, it's hard."
// -> "Well, it's hard.", "I mean, like, it's fine." -> "I mean, it's
// fine.") and before one that is set off itself ("Было, ну, знаешь,
// странно." -> "Было, знаешь, странно.").
inline constexpr std::array<std::string_view, 26> kCommaConjunctions = {
    "что",      "чтобы",    "если",     "когда",    "потому",   "хотя",     "где",
    "куда",     "но",       "а",        "зато",     "который",  "которая",  "которое",
    "которые",  "которого", "которой",  "которому", "которую",  "которым",  "которых",
    "котором",  "которыми", "but",      "which",    "whereas"};

inline constexpr std::array<std::string_view, 43> kIntroductoryWords = {
    "well",   "so",     "oh",     "ah",     "hmm",    "hm",      "ok",     "okay",
    "yes",    "yeah",   "no",     "anyway", "actually", "sorry", "hey",    "да",
    "нет",    "ладно",  "итак",   "кстати", "слушай", "значит",  "вот",    "так",
    "ой",     "ох",     "ах",     "хм",     "эх",     "конечно", "например", "смотри",
    "знаешь", "понимаешь", "видишь", "кажется", "наверное", "honestly", "basically",
    "look",   "listen", "i mean", "you see"};

// The text without the fillers that are set off (compared ignoring case)
// and without the commas that only set them off, words joined by single
// spaces. A filler with spaces matches the same words separated by blanks
// only.
std::string remove_fillers(std::string_view text, std::span<const std::string_view> fillers);

}  // namespace orlisk
