// Spoken commands: phrases said while dictating that act on the text
// instead of being typed (line breaks, punctuation marks, deleting the last
// sentence, capitals, inserting a snippet by name).
//
// The dictation service builds the table once with voice_command_table();
// every recognised text then passes apply_voice_commands, after the
// application profile is chosen and before snippets and clean-up.
//
//   auto table = voice_command_table();
//   VoiceCommandResult r = apply_voice_commands("раз запятая два", table, true);
//   // r.text == "раз, два", r.snippet empty
//
// Commands act where their phrase stands as whole words, in any case
// ("all caps" is no command inside "small caps", "точка" none inside
// "точка-в-точку"), unless the phrase is plainly a word of the sentence
// there (command_words.h: "a new line of products", "моя точка зрения",
// "I need to scratch that itch") or only mentioned: part of a file name, a
// path, an address or a handle ("dash.txt", "github.com/plotly/dash",
// "@dash_dev"), quoted ('the word "dash"', «точка»), or asked about («Какая
// точка?»). Recognisers punctuate what they hear, so
// the marks they wrote around a spoken mark or line break go with the
// phrase ("Привет, запятая, как" gives "Привет, как"), and deleting the
// last sentence takes the sentence the words before the phrase belong to
// (the sentence before when the phrase starts its own, or follows only
// interjections such as "Ой," or "Actually,") and keeps what was said after
// it. A full stop or comma said between two numbers written in digits joins
// them: "192 точка 168 точка 1 точка 1" gives "192.168.1.1", "3 запятая 5"
// gives "3,5".
//
// Phrases are matched against the lower-cased text, but every position
// reported or cut is a byte offset into the original text on a character
// boundary, also where lower-casing changes a character's byte length.
// Thread rule: pure functions; the table is read-only once built and may be
// shared by any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk {

enum class VoiceAction : std::uint8_t {
  NewLine,             // one line feed
  NewParagraph,        // two line feeds
  Insert,              // VoiceCommand::insert, a punctuation mark
  DeleteLastSentence,
  AllCaps,             // upper-cases what follows the next colon
  InsertSnippet,       // the rest of the text names a snippet
};

struct VoiceCommand {
  VoiceAction action = VoiceAction::NewLine;
  std::string insert;                // Insert only
  std::vector<std::string> phrases;  // lower case, in order

  bool operator==(const VoiceCommand&) const = default;
};

struct VoiceCommandResult {
  std::string text;
  std::optional<std::string> snippet;  // the spoken snippet name, if one was asked for

  bool operator==(const VoiceCommandResult&) const = default;
};

struct PhraseMatch {
  std::size_t start = 0;  // byte offsets into the searched text
  std::size_t end = 0;

  bool operator==(const PhraseMatch&) const = default;
};

// The ten built-in commands in their fixed order; owned by the caller.
std::vector<VoiceCommand> voice_command_table();

// How a spoken mark takes the place of its phrase.
enum class MarkSpacing : std::uint8_t {
  // As in prose: the comma, full stop, colon and question mark attach to the
  // word before them, the dash stands between blanks ("раз, два").
  Prose,
  // With the blanks around the phrase as they were said, for a target that
  // adds no punctuation of its own (a terminal): "git add точка" gives
  // "git add ." The recogniser's marks around the phrase go all the same,
  // and a point between numbers still joins them.
  AsSaid,
};

// Applies the commands to one dictation's text; `manual_punctuation`
// switches the Insert rows on, `spacing` places their marks. Never fails.
VoiceCommandResult apply_voice_commands(std::string_view text,
                                        std::span<const VoiceCommand> commands,
                                        bool manual_punctuation,
                                        MarkSpacing spacing = MarkSpacing::Prose);

// Every place where `phrase` stands in `text` ignoring case, ascending and
// possibly overlapping, with no word-boundary test. Empty for an empty phrase.
std::vector<PhraseMatch> find_phrase_matches(std::string_view text, std::string_view phrase);

// `text` with every occurrence of `phrase` that stands as whole words
// replaced by `replacement`, left to right, spaces around it untouched.
std::string test_replace_phrase(std::string_view text, std::string_view phrase,
                           std::string_view replacement);

}  // namespace orlisk
