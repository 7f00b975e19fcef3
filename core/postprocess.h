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
//   restore_yo("ВСЕ ушел")                                  == "Всё ушёл"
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
inline constexpr std::array<std::string_view, 9> kYoWords = {
    "нашёл", "ушёл", "пришёл", "пошёл", "своё", "твоё", "её", "всё", "ещё"};

// The text without the fillers (compared ignoring case): each filler with a
// space removed once where no word character touches it, then every word
// whose core is a one-word filler. Words joined by single spaces.
std::string remove_fillers(std::string_view text, std::span<const std::string_view> fillers);

// The words of the ё table written with ё again, words joined by single
// spaces; a blank text comes back unchanged.
std::string restore_yo(std::string_view text);

// The first letter of the text and of every sentence upper-cased; nothing
// else changes.
std::string auto_capitalize(std::string_view text);

}  // namespace orlisk
