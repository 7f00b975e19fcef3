#include "app/shell/bridge.h"

#include <gtest/gtest.h>

namespace orlisk::shell {
namespace {

TEST(Bridge, ParsesCallMessages) {
  struct Case {
    std::string text;
    std::optional<std::string> error;
    std::string cmd;
    nlohmann::json args;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases = {
      {R"({"cmd":"set_paused","args":{"paused":true}})", {}, "set_paused", {{"paused", true}}, {}},
      {R"({"cmd":"get_settings"})", {}, "get_settings", nlohmann::json::object(), {}},
      {R"({"cmd":"x","args":[1,2]})", {}, "x", {1, 2}, {}},
      {R"({"cmd":"x","args":null})", {}, "x", nullptr, {}},
      {R"({"cmd":"x","bytes":[0,65,255]})", {}, "x", nullptr, std::string("\0A\xff", 3)},
      {R"({"cmd":"x","bytes":[256]})", "invalid IPC message: bytes holds a value that is not a byte"},
      {R"({"cmd":"x","bytes":"AA"})", "invalid IPC message: bytes is not an array"},
      {R"({"cmd":5})", "invalid IPC message: no command name"},
      {R"(["cmd"])", "invalid IPC message: not a JSON object"},
      {"{", "invalid IPC message: not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<IpcMessage> m = parse_ipc_message(c.text);
    if (c.error) {
      ASSERT_FALSE(m.has_value());
      EXPECT_EQ(m.error().message, *c.error);
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->cmd, c.cmd);
    EXPECT_EQ(m->args, c.args);
    EXPECT_EQ(m->bytes, c.bytes);
  }
}

TEST(Bridge, AccessListMatchesLabelsExactlyAndOnlyTheAppOrigin) {
  AccessList acl;
  acl.allow("get_settings", {"settings", "overlay"});
  acl.allow("core:event|listen", {"settings"});
  acl.allow("core:event|listen", {"history"});
  struct Case {
    std::string cmd, label;
    bool local;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"get_settings", "settings", true, true},   {"get_settings", "overlay", true, true},
      {"get_settings", "Settings", true, false},  {"get_settings", "settings ", true, false},
      {"get_settings", "settings", false, false}, {"get_setting", "settings", true, false},
      {"core:event|listen", "history", true, true}, {"core:event|listen", "overlay", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd + " " + c.label);
    EXPECT_EQ(acl.allows(c.cmd, c.label, c.local), c.allowed);
  }
  EXPECT_FALSE(AccessList().allows("get_settings", "settings", true));
}

TEST(Bridge, RepliesAndErrorTexts) {
  EXPECT_EQ(reply_ok(nullptr), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_error("Не удалось \"x\""), R"({"error":"Не удалось \"x\"","ok":false})");
  EXPECT_EQ(command_not_found_text("get_settingz"), "Command get_settingz not found");
  EXPECT_EQ(command_not_allowed_text("save_settings"), "Command save_settings not allowed by ACL");
  // Invalid UTF-8 from a native string is replaced, never thrown.
  EXPECT_EQ(to_json_text(std::string("a\xff")), "\"a\xEF\xBF\xBD\"");
}

TEST(Bridge, EventBatchesPerWindow) {
  const std::vector<QueuedEvent> events = {
      {"*", "paused-changed", "true"},
      {"settings", "navigate", "\"/settings\""},
      {"history", "navigate", "\"/history\""},
  };
  EXPECT_EQ(event_batch_for(events, "settings"),
            R"([{"event":"paused-changed","target":"*","payload":true},)"
            R"({"event":"navigate","target":"settings","payload":"/settings"}])");
  EXPECT_EQ(nlohmann::json::parse(event_batch_for(events, "overlay")).size(), 1u);
  EXPECT_EQ(event_batch_for({{"history", "navigate", "1"}}, "overlay"), "");
}

TEST(Bridge, LabelIsEncodedIntoTheScriptAsAnAsciiLiteral) {
  std::string script = bridge_script("a\"b</script>\u2028");
  EXPECT_NE(script.find(R"(const label = "a\"b</script>\u2028";)"), std::string::npos);
  EXPECT_EQ(script.find("__LABEL__"), std::string::npos);
}

TEST(Bridge, OriginOfUris) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"orlisk://app/index.html#/settings", "orlisk://app"},
      {"orlisk://app", "orlisk://app"},
      {"http://127.0.0.1:8080/x?y", "http://127.0.0.1:8080"},
      {"orlisk://app.evil.example/x", "orlisk://app.evil.example"},
      {"about:blank", ""},
      {"", ""},
  };
  for (const auto& [uri, origin] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(origin_of(uri), origin);
  }
}

}  // namespace
}  // namespace orlisk::shell
