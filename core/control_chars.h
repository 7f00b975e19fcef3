// Control characters in text from outside.
//
// A recogniser or a language model may answer with ESC, BEL, NUL and the
// like; typed into the user's window they act as keystrokes and escape
// sequences instead of text, and in the history they are invisible (a NUL
// even cuts the rest of a pasted text off). Text from those services passes
// strip_control_characters before it is used, the finished text of a
// dictation passes it again whatever stage added one, and texts the user
// stores for dictation (snippets, the dictionary, profiles) are refused
// when has_control_characters says they hold one.
//
//   strip_control_characters("a\x1b[31mb\tc\n") == "a[31mb\tc\n"
//   has_control_characters("a\tb\n") == false
//
// Thread rule: pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlisk {

// The text without C0 control characters other than line feed and tab,
// without DEL and without C1 control characters (U+0080..U+009F). Bytes
// that are not valid UTF-8 are kept as they are.
std::string strip_control_characters(std::string_view text);

// Whether the text holds a character strip_control_characters removes.
bool has_control_characters(std::string_view text);

}  // namespace orlisk
