/*
 * Reduces a binding's modifiers to a bit mask and folds its key to upper case, then compares those
 * two parts against the held keys or a table of reserved combinations. Both comparisons ignore the
 * order and repetition of modifiers, while the label walks the list as written and shows both. The
 * match does not trim the key but the reserved check does, so a binding from outside has to go
 * through trimmed_binding before it is used for matching. A name found by reserved_combination is
 * what reserved_combination_message wraps into the refusal text. Nothing here changes shared
 * state.
 */
#include "core/bindings.h"

#include <algorithm>
#include <initializer_list>

#include "core/unicode.h"
#include "core/wire_names.h"

namespace orlisk {
namespace {

// Rows own nothing: the list and views point at arrays and literals that live as long as the
// static table, so reserved_combination can hand out display_name as a view. Write key in upper
// case, because the lookup folds only the binding's side.
struct ReservedRow {
  std::initializer_list<HotkeyModifier> modifiers;
  std::string_view key;
  std::string_view display_name;
};

// Searched in this order; the first match names the refusal.
const ReservedRow kReserved[] = {
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "DELETE", "Ctrl+Alt+Delete"},
    {{HotkeyModifier::Meta}, "L", "Win+L (блокировка экрана)"},
    {{HotkeyModifier::Meta}, "D", "Win+D (свернуть всё)"},
    {{HotkeyModifier::Alt}, "TAB", "Alt+Tab"},
    {{HotkeyModifier::Alt}, "F4", "Alt+F4"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Shift}, "ESC", "Ctrl+Shift+Esc"},
    // What an X11 desktop keeps for itself: ending the X server and the
    // switch to a virtual console.
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "BACKSPACE", "Ctrl+Alt+Backspace"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F1", "Ctrl+Alt+F1"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F2", "Ctrl+Alt+F2"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F3", "Ctrl+Alt+F3"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F4", "Ctrl+Alt+F4"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F5", "Ctrl+Alt+F5"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F6", "Ctrl+Alt+F6"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F7", "Ctrl+Alt+F7"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F8", "Ctrl+Alt+F8"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F9", "Ctrl+Alt+F9"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F10", "Ctrl+Alt+F10"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F11", "Ctrl+Alt+F11"},
    {{HotkeyModifier::Ctrl, HotkeyModifier::Alt}, "F12", "Ctrl+Alt+F12"},
};

constexpr std::string_view kReservedBefore = "Сочетание «";
constexpr std::string_view kReservedAfter = "» зарезервировано системой — выберите другое.";

// Bit i set when modifier i occurs: the list taken as a set.
template <class List>
unsigned modifier_set(const List& list) {
  unsigned bits = 0;
  // OR rather than addition makes duplicates harmless: Ctrl, Shift, Ctrl gives 1 | 4 | 1 = 5. An
  // empty list gives 0.
  for (HotkeyModifier m : list) bits |= 1u << static_cast<unsigned>(m);
  return bits;
}

unsigned bit(HotkeyModifier m) { return 1u << static_cast<unsigned>(m); }

bool is_ascii(std::string_view s) {
  // Where char is signed, UTF-8 bytes above 0x7F are negative and would pass the comparison
  // without the cast.
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Key names are ASCII in practice; skip ICU for them.
std::string upper(std::string_view s) {
  if (!is_ascii(s)) return unicode::to_upper(s);
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// Whether the upper-cased texts are equal. The hook calls binding_matches on
// every key event, so ASCII names are compared without allocating.
bool same_upper(std::string_view a, std::string_view b) {
  // One non-ASCII side is enough for the slow path, since Unicode upper-casing can yield an ASCII
  // letter, as dotless i becomes I.
  if (!is_ascii(a) || !is_ascii(b)) return upper(a) == upper(b);
  // The four-iterator form also compares lengths, so "F1" does not equal "F10".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

}  // namespace

std::string_view wire_name(HotkeyModifier m) {
  // The index is unchecked: m must be a declared enumerator, and the name table must keep the
  // enumeration's order.
  return kHotkeyModifierNames[static_cast<std::size_t>(m)];
}

std::string_view wire_name(KeySide s) { return kKeySideNames[static_cast<std::size_t>(s)]; }

std::optional<HotkeyModifier> test_hotkey_modifier_from_wire(std::string_view name) {
  return enum_from_wire<HotkeyModifier>(kHotkeyModifierNames, name);
}

std::optional<KeySide> test_key_side_from_wire(std::string_view name) {
  return enum_from_wire<KeySide>(kKeySideNames, name);
}

std::string binding_label(const HotkeyBinding& binding) {
  std::string out;
  auto add = [&out](std::string_view part) {
    if (!out.empty()) out += '+';
    out += part;
  };
  for (HotkeyModifier m : binding.modifiers) {
    switch (m) {
      case HotkeyModifier::Ctrl: add("Ctrl"); break;
      case HotkeyModifier::Alt:
        // An absent side and Left both give plain "Alt". Right shows even beside other modifiers,
        // where matching ignores it: Alt, Ctrl and "f4" become "Right Alt+Ctrl+F4".
        add(binding.side == KeySide::Right ? "Right Alt" : "Alt");
        break;
      case HotkeyModifier::Shift: add("Shift"); break;
      case HotkeyModifier::Meta: add("Win"); break;
    }
  }
  if (binding.key) add(upper(*binding.key));
  return out;
}

bool binding_matches(const HeldKeys& held, const HotkeyBinding& binding) {
  unsigned held_set = (held.ctrl ? bit(HotkeyModifier::Ctrl) : 0) |
                      (held.alt ? bit(HotkeyModifier::Alt) : 0) |
                      (held.shift ? bit(HotkeyModifier::Shift) : 0) |
                      (held.meta ? bit(HotkeyModifier::Meta) : 0);
  // Equality, not inclusion: Ctrl+Win is 1 | 8 = 9, and holding Shift as well makes 13, which
  // fails.
  if (modifier_set(binding.modifiers) != held_set) return false;

  if (binding.modifiers.size() == 1 && binding.modifiers[0] == HotkeyModifier::Alt &&
      binding.side) {
    AltSide want = *binding.side == KeySide::Right ? AltSide::Right : AltSide::Left;
    // AltSide::Unknown equals neither wanted side, so a binding with a side fails until the hook
    // knows which Alt is down.
    if (held.alt_side != want) return false;
  }

  if (!binding.key) return !held.key;
  return held.key && same_upper(*held.key, *binding.key);
}

HotkeyBinding trimmed_binding(HotkeyBinding binding) {
  if (binding.key) {
    std::string_view key = unicode::trim(*binding.key);
    if (key.empty()) {
      binding.key.reset();
    } else {
      // The view may point into the string being replaced, so its text is copied out before the
      // assignment.
      binding.key = std::string(key);
    }
  }
  return binding;
}

std::optional<std::string_view> reserved_combination(const HotkeyBinding& binding) {
  // Each reserved row has a key, so a binding of modifiers alone can't equal one.
  if (!binding.key) return std::nullopt;
  const std::string key = upper(unicode::trim(*binding.key));
  const unsigned set = modifier_set(binding.modifiers);
  for (const ReservedRow& row : kReserved) {
    // With Alt and " f4 " the mask is 2 and the key "F4", giving "Alt+F4"; adding Ctrl makes the
    // mask 3 and selects "Ctrl+Alt+F4" instead.
    if (modifier_set(row.modifiers) == set && row.key == key) return row.display_name;
  }
  return std::nullopt;
}

std::string reserved_combination_message(std::string_view display_name) {
  std::string out;
  out.reserve(kReservedBefore.size() + display_name.size() + kReservedAfter.size());
  out += kReservedBefore;
  out += display_name;
  out += kReservedAfter;
  return out;
}

// The values come from the member initialisers of HotkeyConfig, so a default is changed there.
HotkeyConfig default_hotkey_config() { return HotkeyConfig{}; }

}  // namespace orlisk
