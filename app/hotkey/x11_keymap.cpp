/*
 * Looks keys up in one table by a linear scan, forward from a keycode to its key and backward from
 * a key to its keycodes. A keycode leads to one key at most, but a key may have several keycodes,
 * so the backward lookup returns a list whose entries are alternatives. Left and right Alt are
 * kept apart; Shift, Ctrl and Meta are listed without a side.
 */
#include "app/hotkey/x11_keymap.h"

#include <array>
#include <string_view>

namespace orlisk {
namespace {

struct Entry {
  unsigned keycode;
  HookKey key;
};

using M = HotkeyModifier;

// Linux numbers the A key 30, hence 38 here; a new key takes its Linux code plus 8. A second
// keycode for the same key is a second entry, as ENTER has 36 and 104.
const std::array<Entry, 64> kTable{{
    // Letters, by their place on the keyboard.
    {38, HookKey::named("A")}, {56, HookKey::named("B")}, {54, HookKey::named("C")},
    {40, HookKey::named("D")}, {26, HookKey::named("E")}, {41, HookKey::named("F")},
    {42, HookKey::named("G")}, {43, HookKey::named("H")}, {31, HookKey::named("I")},
    {44, HookKey::named("J")}, {45, HookKey::named("K")}, {46, HookKey::named("L")},
    {58, HookKey::named("M")}, {57, HookKey::named("N")}, {32, HookKey::named("O")},
    {33, HookKey::named("P")}, {24, HookKey::named("Q")}, {27, HookKey::named("R")},
    {39, HookKey::named("S")}, {28, HookKey::named("T")}, {30, HookKey::named("U")},
    {55, HookKey::named("V")}, {25, HookKey::named("W")}, {53, HookKey::named("X")},
    {29, HookKey::named("Y")}, {52, HookKey::named("Z")},
    // The digit row.
    {19, HookKey::named("0")}, {10, HookKey::named("1")}, {11, HookKey::named("2")},
    {12, HookKey::named("3")}, {13, HookKey::named("4")}, {14, HookKey::named("5")},
    {15, HookKey::named("6")}, {16, HookKey::named("7")}, {17, HookKey::named("8")},
    {18, HookKey::named("9")},
    // F1..F10 are consecutive; F11 and F12 are not.
    {67, HookKey::named("F1")}, {68, HookKey::named("F2")}, {69, HookKey::named("F3")},
    {70, HookKey::named("F4")}, {71, HookKey::named("F5")}, {72, HookKey::named("F6")},
    {73, HookKey::named("F7")}, {74, HookKey::named("F8")}, {75, HookKey::named("F9")},
    {76, HookKey::named("F10")}, {95, HookKey::named("F11")}, {96, HookKey::named("F12")},
    {65, HookKey::named("SPACE")}, {23, HookKey::named("TAB")}, {36, HookKey::named("ENTER")},
    // The keypad's Enter is Enter too, as it is for the Windows virtual key.
    {104, HookKey::named("ENTER")}, {119, HookKey::named("DELETE")}, {9, HookKey::named("ESC")},
    // Modifiers. 108 is the right Alt key, whether the layout makes it Alt_R
    // or AltGr (ISO_Level3_Shift).
    {50, HookKey::mod(M::Shift)}, {62, HookKey::mod(M::Shift)},
    {37, HookKey::mod(M::Ctrl)}, {105, HookKey::mod(M::Ctrl)},
    {64, HookKey::mod(M::Alt, AltSide::Left)}, {108, HookKey::mod(M::Alt, AltSide::Right)},
    {133, HookKey::mod(M::Meta)}, {134, HookKey::mod(M::Meta)},
}};

}  // namespace

HookKey hook_key_for_keycode(unsigned keycode) {
  for (const Entry& e : kTable) {
    if (e.keycode == keycode) return e.key;
  }
  return {};
}

std::vector<unsigned> keycodes_for_hook_key(const HookKey& key) {
  std::vector<unsigned> out;
  for (const Entry& e : kTable) {
    // Unknown matches either side when the caller asks with it: Alt with side Unknown gives 64 and
    // 108, Alt with side Left just 64. Other keys need full equality, and a name that is not
    // listed gives an empty list.
    const bool same =
        key.kind == HookKey::Kind::Modifier && e.key.kind == HookKey::Kind::Modifier
            ? e.key.modifier == key.modifier &&
                  (key.side == AltSide::Unknown || e.key.side == key.side)
            : e.key == key;
    if (same) out.push_back(e.keycode);
  }
  return out;
}

}  // namespace orlisk
