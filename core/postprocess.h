// Text clean-up rules: filler words out, the letter ё back, capitals at
// sentence starts.
//
// Each rule is a pure function from text to text. The engine's
// post-processor decides from the settings which of them run, in the order
// fillers, replacement dictionary, ё, capitals. remove_fillers and
// restore_yo re-join the words with single spaces, so line breaks become
// spaces there; auto_capitalize changes nothing but the letters it raises.
//
//   remove_fillers("Ну, это, типа, нормально.", fillers) == "это, нормально."
//   restore_yo("ЕЩЕ ушел")                                  == "Ещё ушёл"
//   auto_capitalize("привет. как дела?")                    == "Привет. Как дела?"
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orlisk {

// The ё table: the ё-forms; each е-form is the same word with е for ё.
// "все" is left out: it is "всё" as often as "все" ("все люди пришли"), and
// a wrong ё is worse than a missing one.
inline constexpr std::array<std::string_view, 8> kYoWords = {
    "нашёл", "ушёл", "пришёл", "пошёл", "своё", "твоё", "её", "ещё"};

// Fillers that are ordinary words too ("I would like to go", "It looks like
// rain", "what sort of car"): they count only where commas set them off
// ("it was, like, great") or at a sentence's start before a comma ("Like, I
// think").
inline constexpr std::array<std::string_view, 2> kSetOffFillers = {"like", "sort of"};

// The text without the fillers (compared ignoring case), words joined by
// single spaces.
// - Each filler with a space goes once, where it stands as whole words (not
//   in "в общем-то"), with the commas that set it off: its own comma after
//   it, and the comma before it when another mark or the end follows. One
//   of kSetOffFillers goes only where set off.
// - Then every word whose core is a one-word filler goes with the marks
//   attached to it ("ну," whole); a sentence end among them stays with the
//   word before ("Ты придёшь, ну?" gives "Ты придёшь?"). The words of
//   kSetOffFillers go only where set off, and take the comma before them.
std::string remove_fillers(std::string_view text, std::span<const std::string_view> fillers);

// The words of the ё table written with ё again, words joined by single
// spaces; a blank text comes back unchanged.
std::string restore_yo(std::string_view text);

// The first letter of the text and of every sentence upper-cased; nothing
// else changes. Sentences end as sentence_ends() says, without closing
// marks: "конец.» начало" and "и т. д. и" go on.
std::string auto_capitalize(std::string_view text);

}  // namespace orlisk
