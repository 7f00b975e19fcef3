/*
 * Maps a binding's key text to the matching entry of a fixed name table, ignoring ASCII case.
 */
#include "app/hotkey/hook_keys.h"

#include <array>
#include <string>

namespace orlisk {
namespace {

// The size must equal the number of names (26 + 10 + 12 + 5 = 53): a larger one would leave empty
// entries that an empty key text matches.
constexpr std::array<std::string_view, 53> kNames{
    "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",   "J",     "K",   "L",      "M",
    "N",  "O",  "P",  "Q",  "R",  "S",  "T",  "U",  "V",   "W",     "X",   "Y",      "Z",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",   "9",     "F1",  "F2",     "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "SPACE", "TAB", "ENTER",
    "DELETE", "ESC"};

}  // namespace

std::optional<HookKey> named_hook_key(std::string_view key) {
  std::string up(key);
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (std::string_view n : kNames) {
    // Returns the table's view, not one of the local copy, which dies with this call; "f5" gives
    // the static "F5".
    if (n == up) return HookKey::named(n);
  }
  return std::nullopt;
}

}  // namespace orlisk
