// Text clean-up rules: filler words out, the letter ё back, capitals at
// sentence starts.
//
// Each rule is a pure function from text to text. The engine's
// post-processor decides from the settings which of them run, in the order
// fillers, replacement dictionary, ё, capitals. remove_fillers and
// restore_yo re-join the words with single spaces, so line breaks become
// spaces there; auto_capitalize changes nothing but the letters it raises.
//
//   remove_fillers("Ну, это, типа, нормально.", fillers) == "это нормально."
//   restore_yo("ЕЩЕ ушел")                                  == "Ещё ушёл"
//   auto_capitalize("привет. как дела? iPhone")             == "Привет. Как дела? iPhone"
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include "core/fillers.h"

#include <array>
#include <string>
#include <string_view>

namespace orlisk {

// The ё table: the ё-forms; each е-form is the same word with е for ё.
// "все" is left out: it is "всё" as often as "все" ("все люди пришли"), and
// a wrong ё is worse than a missing one.
inline constexpr std::array<std::string_view, 8> kYoWords = {
    "нашёл", "ушёл", "пришёл", "пошёл", "своё", "твоё", "её", "ещё"};

// The words of the ё table written with ё again, words joined by single
// spaces; a blank text comes back unchanged.
std::string restore_yo(std::string_view text);

// The first letter of the text and of every sentence upper-cased; nothing
// else changes. Sentences end as sentence_ends() says, without closing
// marks: "конец.» начало", "и т. д. и" and "3 p.m. tomorrow" go on. A word
// with a capital inside keeps its case ("iPhone", "macOS", "eBay"), and a
// sentence that opens with a number gets no capital ("3,5 литра", "5 яблок").
std::string auto_capitalize(std::string_view text);

// `text` with a full stop appended, unless it is empty or already ends with
// a final mark: ".", "!", "?", "…", a clause mark (",", ";", ":"), or a
// closing quote or bracket after a sentence mark ('"I'll be there."',
// "«Ты придёшь?»"). Blanks at the end are looked past.
std::string with_trailing_period(std::string_view text);

// A one-line text as a prompt would take it, without the sentence styling
// a recogniser adds: the capital of its first letter (when the rest of the
// first word is lower case) and one final full stop go ("Git status." ->
// "git status", "Docker ps -a." -> "docker ps -a"; "NASA." -> "NASA",
// "Wait..." -> "wait..."). A text of several lines comes back unchanged.
std::string without_sentence_styling(std::string_view text);

// A one-line text without the recogniser's capital of its first letter
// alone (the rule above without the full stop): "Git log" -> "git log".
std::string without_sentence_capital(std::string_view text);

}  // namespace orlisk
