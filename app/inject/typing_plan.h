// The typing plan: how text becomes X key events without depending on the
// keyboard layout. Every character is typed through a spare keycode that is
// temporarily given the character's keysym; the spare keycodes are mapped a
// batch at a time, because a client translates a key event with the keymap
// it holds when it reads the event, and a mapping changed while earlier key
// events still wait in its queue garbles them.
//
// Thread rule: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orlisk {

// The X keysym that names a character: Latin-1 characters are their own
// keysyms, line breaks and tabs are Return and Tab, everything else is the
// Unicode keysym 0x01000000 + code point. A carriage return before a line
// feed has none (0): "\r\n" is one Return.
std::uint32_t keysym_for_char(char32_t c, char32_t next);

// One batch: the distinct keysyms given to the spare keycodes (in order),
// and the text's characters as indexes into that list.
struct TypingBatch {
  std::vector<std::uint32_t> keysyms;
  std::vector<std::size_t> strokes;

  bool operator==(const TypingBatch&) const = default;
};

// Splits the text into batches of at most `spare_keys` distinct keysyms
// (at least 1), keeping the characters' order.
std::vector<TypingBatch> plan_typing(std::string_view utf8, std::size_t spare_keys);

}  // namespace orlisk
