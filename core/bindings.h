// Hotkey bindings: the key combination that starts dictation, its label for
// the overlay and settings pages, the rule by which held keys match it, the
// reserved system combinations a binding may not equal, and the default
// binding Ctrl+Win. The JSON forms of the records live in core/bindings_json.h.
//
// Key names are the upper-case names the keyboard hook reports: "A".."Z",
// "0".."9", "F1".."F12", "SPACE", "TAB", "ENTER", "DELETE", "ESC". Bindings
// compare them upper-cased, so "f4" and "F4" name the same key; any other key
// text is kept and labelled but can never be held, so it never matches.
//
//   HotkeyBinding b{{HotkeyModifier::Ctrl, HotkeyModifier::Shift}, "f9", {}};
//   binding_label(b);   // "Ctrl+Shift+F9"
//   HeldKeys held{.key = "F9", .ctrl = true, .shift = true};
//   binding_matches(held, b);  // true
//
// Thread rule: plain values and pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk {

enum class HotkeyModifier : std::uint8_t { Ctrl = 0, Alt = 1, Shift = 2, Meta = 3 };
enum class KeySide : std::uint8_t { Left = 0, Right = 1 };
// Which Alt key the hook saw held; Unknown also when no Alt is held.
enum class AltSide : std::uint8_t { Left = 0, Right = 1, Unknown = 2 };

// Wire names, indexed by the enumerations' values.
inline constexpr std::array<std::string_view, 4> kHotkeyModifierNames{"ctrl", "alt", "shift",
                                                                      "meta"};
inline constexpr std::array<std::string_view, 2> kKeySideNames{"left", "right"};

std::string_view wire_name(HotkeyModifier m);
std::string_view wire_name(KeySide s);
// The value for an exact (case-sensitive) wire name; none for any other text.
std::optional<HotkeyModifier> test_hotkey_modifier_from_wire(std::string_view name);
std::optional<KeySide> test_key_side_from_wire(std::string_view name);

struct HotkeyBinding {
  // In the order the user gave them: the order decides the label, matching
  // treats the list as a set, duplicates are kept.
  std::vector<HotkeyModifier> modifiers;
  std::optional<std::string> key;
  // Constrains matching only for a binding of exactly one Alt.
  std::optional<KeySide> side;

  bool operator==(const HotkeyBinding&) const = default;
};

struct HotkeyConfig {
  HotkeyBinding binding{{HotkeyModifier::Ctrl, HotkeyModifier::Meta}, {}, {}};
  bool toggle_enabled = true;  // the double-tap latch
  // Legacy label: read from old settings files, never written, dropped by
  // the settings migration.
  std::optional<std::string> label;

  bool operator==(const HotkeyConfig&) const = default;
};

// The keyboard hook's snapshot of held keys.
struct HeldKeys {
  std::optional<std::string> key{};  // the held non-modifier key's name
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  AltSide alt_side = AltSide::Unknown;

  bool operator==(const HeldKeys&) const = default;
};

// "Ctrl+Win", "Right Alt", "Ctrl+Shift+F9"; empty for no modifiers and no key.
std::string binding_label(const HotkeyBinding& binding);

// Whether exactly the binding's combination is held: extra modifiers or an
// extra key break the match.
bool binding_matches(const HeldKeys& held, const HotkeyBinding& binding);

// The binding with its key trimmed of white space; a blank key becomes no
// key. Every check of a binding from outside, and what is stored of it,
// see it so: " tab " is Tab, not a key name no key has.
HotkeyBinding trimmed_binding(HotkeyBinding binding);

// The display name of the reserved system combination the binding equals
// (side ignored; the key trimmed and upper-cased), or none.
std::optional<std::string_view> reserved_combination(const HotkeyBinding& binding);

// The refusal shown when a new binding equals a reserved combination:
// "Сочетание «<display name>» зарезервировано системой — выберите другое."
std::string reserved_combination_message(std::string_view display_name);

// Ctrl+Win, no key, no side; double tap on; no legacy label.
HotkeyConfig default_hotkey_config();

}  // namespace orlisk
