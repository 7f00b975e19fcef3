#include "core/bindings_json.h"

#include <gtest/gtest.h>

#include "support/config_printers.h"

namespace orlisk {
namespace {

constexpr auto kCtrl = HotkeyModifier::Ctrl;
constexpr auto kAlt = HotkeyModifier::Alt;
constexpr auto kMeta = HotkeyModifier::Meta;

Result<HotkeyBinding> binding_from_text(std::string_view text) {
  return json::read_text<HotkeyBinding>(text, read_hotkey_binding);
}

std::string compact(const HotkeyBinding& b) {
  json::Writer w(json::Style::Compact);
  write_hotkey_binding(w, b);
  return w.take();
}

TEST(BindingsJson, ReadsBindings) {
  struct Case {
    const char* text;
    HotkeyBinding expected;
  };
  const Case cases[] = {
      {R"({"modifiers":["ctrl"],"key":null,"side":null})", {{kCtrl}, {}, {}}},
      {R"({"modifiers":[{"meta":null}]})", {{kMeta}, {}, {}}},
      {R"({"side":"right","modifiers":["alt"],"other":1})", {{kAlt}, {}, KeySide::Right}},
      {R"({"modifiers":["ctrl","ctrl"],"key":"f4","side":{"left":null}})",
       {{kCtrl, kCtrl}, "f4", KeySide::Left}},
      {R"({"modifiers":[]})", {{}, {}, {}}},
      {R"([["alt"],"F4","right"])", {{kAlt}, "F4", KeySide::Right}},
      {R"([["meta","ctrl"]])", {{kMeta, kCtrl}, {}, {}}},
      {R"([["ctrl"],null])", {{kCtrl}, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = binding_from_text(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(BindingsJson, RefusesBadBindings) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"key":"A"})", "missing field `modifiers`"},
      {R"({"modifiers":["Ctrl"]})",
       "unknown variant `Ctrl`, expected one of `ctrl`, `alt`, `shift`, `meta`"},
      {R"({"modifiers":["ctrl"],"side":"Right"})",
       "unknown variant `Right`, expected `left` or `right`"},
      {R"({"modifiers":"ctrl"})", "invalid type: string \"ctrl\", expected a sequence"},
      {R"({"modifiers":null})", "invalid type: null, expected a sequence"},
      {R"({"modifiers":[0]})", "invalid type: integer `0`, expected enum HotkeyModifier"},
      {R"({"modifiers":["ctrl"],"key":5})", "invalid type: integer `5`, expected a string"},
      {R"({"modifiers":["ctrl"],"modifiers":["alt"]})", "duplicate field `modifiers`"},
      {R"({"modifiers":["ctrl"],"key":"A","key":"B"})", "duplicate field `key`"},
      {R"([])", "invalid length 0, expected struct HotkeyBinding with 3 elements"},
      {R"([["ctrl"],null,null,null])", "invalid length 4, expected fewer elements in array"},
      {R"("ctrl")", "invalid type: string \"ctrl\", expected struct HotkeyBinding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = binding_from_text(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(BindingsJson, ReadsHotkeyConfigs) {
  struct Case {
    const char* text;
    HotkeyConfig expected;
  };
  HotkeyConfig no_toggle = default_hotkey_config();
  no_toggle.toggle_enabled = false;
  HotkeyConfig labelled = default_hotkey_config();
  labelled.label = "Ctrl+Win";
  HotkeyConfig alt{{{kAlt}, {}, KeySide::Right}, false, {}};
  const Case cases[] = {
      {R"({})", default_hotkey_config()},
      {R"({"toggle_enabled":false})", no_toggle},
      {R"({"label":"Ctrl+Win"})", labelled},
      {R"({"label":null,"x":[]})", default_hotkey_config()},
      {R"([{"modifiers":["alt"],"side":"right"},false])", alt},
      {R"([])", default_hotkey_config()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = json::read_text<HotkeyConfig>(c.text, read_hotkey_config);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(*r, c.expected);
  }
  const std::pair<const char*, const char*> errors[] = {
      {R"({"binding":null})", "invalid type: null, expected struct HotkeyBinding"},
      {R"({"toggle_enabled":null})", "invalid type: null, expected a boolean"},
      {R"({"binding":{"modifiers":["ctrl"]},"binding":{"modifiers":["alt"]}})",
       "duplicate field `binding`"},
      {R"([null,true,null,1])", "invalid type: null, expected struct HotkeyBinding"},
      {R"([{"modifiers":["alt"]},true,null,1])",
       "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& [text, message] : errors) {
    SCOPED_TRACE(text);
    auto r = json::read_text<HotkeyConfig>(text, read_hotkey_config);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(BindingsJson, WritesOnlyWhatIsSet) {
  EXPECT_EQ(compact({{kCtrl, kMeta}, {}, {}}), R"({"modifiers":["ctrl","meta"]})");
  EXPECT_EQ(compact({{kAlt}, {}, KeySide::Right}), R"({"modifiers":["alt"],"side":"right"})");
  EXPECT_EQ(compact({{kMeta, kCtrl}, "f9", KeySide::Left}),
            R"({"modifiers":["meta","ctrl"],"key":"f9","side":"left"})");
  HotkeyConfig labelled = default_hotkey_config();
  labelled.label = "legacy";
  json::Writer w(json::Style::Compact);
  write_hotkey_config(w, labelled);
  EXPECT_EQ(w.text(), R"({"binding":{"modifiers":["ctrl","meta"]},"toggle_enabled":true})");
}

}  // namespace
}  // namespace orlisk
