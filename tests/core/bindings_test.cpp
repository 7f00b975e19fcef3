#include "core/bindings.h"

#include <gtest/gtest.h>

#include "support/config_printers.h"

namespace orlisk {
namespace {

constexpr auto kCtrl = HotkeyModifier::Ctrl;
constexpr auto kAlt = HotkeyModifier::Alt;
constexpr auto kShift = HotkeyModifier::Shift;
constexpr auto kMeta = HotkeyModifier::Meta;

TEST(Bindings, Labels) {
  struct Case {
    HotkeyBinding binding;
    std::string label;
  };
  const Case cases[] = {
      {{{kCtrl, kMeta}, {}, {}}, "Ctrl+Win"},
      {{{kMeta, kCtrl}, {}, {}}, "Win+Ctrl"},
      {{{kCtrl, kCtrl}, {}, {}}, "Ctrl+Ctrl"},
      {{{kAlt}, {}, KeySide::Right}, "Right Alt"},
      {{{kAlt}, {}, KeySide::Left}, "Alt"},
      {{{kCtrl, kAlt}, {}, KeySide::Right}, "Ctrl+Right Alt"},
      {{{kCtrl, kShift}, "f9", {}}, "Ctrl+Shift+F9"},
      {{{kShift}, "ß", {}}, "Shift+SS"},
      {{{}, {}, {}}, ""},
      {{{}, "space", {}}, "SPACE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(binding_label(c.binding), c.label);
  }
}

// Held keys from a key name (nullptr: none) and a modifier string such as
// "cm" (c ctrl, a alt, s shift, m meta).
HeldKeys held(const char* key, std::string_view mods, AltSide side = AltSide::Unknown) {
  HeldKeys h;
  if (key) h.key = key;
  h.ctrl = mods.find('c') != std::string_view::npos;
  h.alt = mods.find('a') != std::string_view::npos;
  h.shift = mods.find('s') != std::string_view::npos;
  h.meta = mods.find('m') != std::string_view::npos;
  h.alt_side = side;
  return h;
}

TEST(Bindings, Matching) {
  struct Case {
    const char* name;
    HeldKeys held;
    HotkeyBinding binding;
    bool matches;
  };
  const HotkeyBinding ctrl_win{{kCtrl, kMeta}, {}, {}};
  const HotkeyBinding right_alt{{kAlt}, {}, KeySide::Right};
  const std::vector<Case> cases = {
      {"ctrl+win held", held(nullptr, "cm"), ctrl_win, true},
      {"order ignored", held(nullptr, "cm"), {{kMeta, kCtrl}, {}, {}}, true},
      {"extra shift", held(nullptr, "csm"), ctrl_win, false},
      {"extra key", held("A", "cm"), ctrl_win, false},
      {"ctrl missing", held(nullptr, "m"), ctrl_win, false},
      {"duplicate modifier", held(nullptr, "c"), {{kCtrl, kCtrl}, {}, {}}, true},
      {"right alt held right", held(nullptr, "a", AltSide::Right), right_alt, true},
      {"right alt held left", held(nullptr, "a", AltSide::Left), right_alt, false},
      {"right alt held unknown", held(nullptr, "a"), right_alt, false},
      {"alt without side, unknown", held(nullptr, "a"), {{kAlt}, {}, {}}, true},
      {"alt without side, left", held(nullptr, "a", AltSide::Left), {{kAlt}, {}, {}}, true},
      {"side ignored with two modifiers", held(nullptr, "ca", AltSide::Left),
       {{kCtrl, kAlt}, {}, KeySide::Right}, true},
      {"key compared upper-cased", held("F9", "c"), {{kCtrl}, "f9", {}}, true},
      {"key missing", held(nullptr, "c"), {{kCtrl}, "F9", {}}, false},
      {"other key", held("F8", "c"), {{kCtrl}, "F9", {}}, false},
      {"unholdable key never matches", held("F9", "c"), {{kCtrl}, "F99", {}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(binding_matches(c.held, c.binding), c.matches);
  }
}

TEST(Bindings, ReservedCombinations) {
  struct Case {
    HotkeyBinding binding;
    std::optional<std::string_view> reserved;
  };
  const Case cases[] = {
      {{{kAlt, kCtrl}, "Delete", {}}, "Ctrl+Alt+Delete"},
      {{{kCtrl, kAlt, kShift}, "DELETE", {}}, std::nullopt},
      {{{kCtrl, kAlt}, {}, {}}, std::nullopt},
      {{{kMeta}, "l", {}}, "Win+L (блокировка экрана)"},
      {{{kMeta, kMeta}, "d", {}}, "Win+D (свернуть всё)"},
      {{{kAlt}, "tab", {}}, "Alt+Tab"},
      {{{kAlt}, "f4", KeySide::Right}, "Alt+F4"},
      {{{kShift, kCtrl}, "Esc", {}}, "Ctrl+Shift+Esc"},
      {{{kCtrl, kMeta}, {}, {}}, std::nullopt},
      {{{kCtrl, kAlt}, "BackSpace", {}}, "Ctrl+Alt+Backspace"},
      {{{kAlt, kCtrl}, "F1", KeySide::Left}, "Ctrl+Alt+F1"},
      {{{kCtrl, kAlt}, "f7", {}}, "Ctrl+Alt+F7"},
      {{{kCtrl, kAlt}, "F12", {}}, "Ctrl+Alt+F12"},
      {{{kCtrl, kAlt, kShift}, "F1", {}}, std::nullopt},
      {{{kCtrl}, "F1", {}}, std::nullopt},
      // The key is trimmed before it is compared.
      {{{kAlt}, " tab ", {}}, "Alt+Tab"},
      {{{kCtrl, kAlt}, "\tDelete\n", {}}, "Ctrl+Alt+Delete"},
      {{{kAlt}, "  ", {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(binding_label(c.binding));
    EXPECT_EQ(reserved_combination(c.binding), c.reserved);
  }
  EXPECT_EQ(reserved_combination_message("Alt+F4"),
            "Сочетание «Alt+F4» зарезервировано системой — выберите другое.");
}

TEST(Bindings, TrimmedBindingsHaveNoBlanksAroundTheKey) {
  struct Case {
    std::optional<std::string> key;
    std::optional<std::string> trimmed;
  };
  const Case cases[] = {
      {" tab ", "tab"}, {"\u00a0F9\t", "F9"}, {"A", "A"}, {"  ", std::nullopt},
      {"", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.value_or("(none)"));
    HotkeyBinding b = trimmed_binding({{kAlt}, c.key, KeySide::Right});
    EXPECT_EQ(b, (HotkeyBinding{{kAlt}, c.trimmed, KeySide::Right}));
  }
}

TEST(Bindings, DefaultIsCtrlWinWithDoubleTap) {
  HotkeyConfig config = default_hotkey_config();
  EXPECT_EQ(binding_label(config.binding), "Ctrl+Win");
  EXPECT_TRUE(config.toggle_enabled);
  EXPECT_FALSE(config.label);
}

TEST(Bindings, WireNamesAreCaseSensitive) {
  EXPECT_EQ(test_hotkey_modifier_from_wire("meta"), kMeta);
  EXPECT_EQ(test_hotkey_modifier_from_wire("Ctrl"), std::nullopt);
  EXPECT_EQ(test_key_side_from_wire("right"), KeySide::Right);
  EXPECT_EQ(test_key_side_from_wire("RIGHT"), std::nullopt);
  EXPECT_EQ(wire_name(kShift), "shift");
}

}  // namespace
}  // namespace orlisk
