/*
 * Checks the text side of the bridge between pages and the program, without a window or an event
 * loop. Incoming text is parsed into a command name, arguments and optional bytes; the access list
 * decides by command, window label and origin; replies and queued events are turned back into JSON
 * text. The remaining tests cover the script injected into pages and the origin taken from a URI.
 * The tests share no state, and most run a table of inputs against expected results.
 */
#include "app/shell/bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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
  // A call without args gets an empty object, but null if it carries bytes; an explicit null stays
  // null. The expected bytes are built with their length, since the leading zero would otherwise
  // end the string at once.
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
    // A failed parse has no message to inspect, so these rows compare the error text and stop
    // there.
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

std::string nested(std::size_t levels, std::string_view inner = "") {
  // Two levels around "x" give "[[x]]"; with no inner text the innermost array is empty.
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// A message nested deeper than the limit, such as
// {"cmd":"get_settings","args":[[[[...]]]]} some 200,000 levels deep, is
// read for its name only and its arguments are refused: building and
// copying the whole value recursively would overflow the UI thread's stack.
TEST(Bridge, MessagesNestedTooDeeplyKeepOnlyTheirName) {
  const std::size_t limit = kMaxIpcDepth;
  struct Case {
    std::string what;
    std::string text;
    std::optional<std::string> error;
    std::string cmd;
    bool refused = false;
  };
  // Depth counts anywhere in the message: under "junk" the arrays start at the third level, and
  // the name is still found after them. The escaped quote in the string row must not be taken for
  // the end of the string, or the bracket after it would count. A name inside an outer array is no
  // command name. In the last row the padding alone fills the size limit, so the JSON around it
  // pushes the message over.
  const std::vector<Case> cases = {
      {"200,000 levels", R"({"cmd":"get_settings","args":)" + nested(200'000) + "}", {},
       "get_settings", true},
      {"just past the limit (the message object is the first level)",
       R"({"cmd":"save_settings","args":)" + nested(limit) + "}", {}, "save_settings", true},
      {"at the limit", R"({"cmd":"save_settings","args":)" + nested(limit - 1) + "}", {},
       "save_settings", false},
      {"deep under a key of its own, name last",
       R"({"junk":{"a":)" + nested(limit) + R"(},"cmd":"set_paused"})", {}, "set_paused", true},
      {"brackets inside strings do not count",
       R"({"cmd":"x","args":[")" + std::string(2 * limit, '[') + R"(\"["]})", {}, "x", false},
      {"deep and no name", R"({"args":)" + nested(limit + 5) + "}",
       "invalid IPC message: no command name"},
      {"deep and a name that is no string", R"({"cmd":)" + nested(limit + 5) + "}",
       "invalid IPC message: no command name"},
      {"deep and not JSON", R"({"cmd":"x","args":)" + std::string(limit + 5, '['),
       "invalid IPC message: not a JSON object"},
      {"deep array", nested(limit + 5, R"({"cmd":"x"})"),
       "invalid IPC message: not a JSON object"},
      {"too large", R"({"cmd":"x","args":")" + std::string(kMaxIpcMessageBytes, 'a') + R"("})",
       "invalid IPC message: larger than 33554432 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<IpcMessage> m = parse_ipc_message(c.text);
    if (c.error) {
      ASSERT_FALSE(m.has_value());
      EXPECT_EQ(m.error().message, *c.error);
      continue;
    }
    // The streamed text is evaluated on failure alone, when there is an error to read.
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_EQ(m->cmd, c.cmd);
    if (c.refused) {
      // A refused message still parses successfully, so the caller knows which command to answer.
      // args_refused tells its null arguments from a null that the page sent.
      EXPECT_EQ(m->args_refused, "recursion limit exceeded");
      EXPECT_TRUE(m->args.is_null());
    } else {
      EXPECT_FALSE(m->args_refused.has_value());
      EXPECT_FALSE(m->args.is_null());
    }
  }
}

TEST(Bridge, AccessListMatchesLabelsExactlyAndOnlyTheAppOrigin) {
  AccessList acl;
  acl.allow("get_settings", {"settings", "overlay"});
  acl.allow("core:event|listen", {"settings"});
  // A second call for the same command adds to its labels and does not replace them.
  acl.allow("core:event|listen", {"history"});
  struct Case {
    std::string cmd, label;
    bool local;
    bool allowed;
  };
  // The third value says whether the caller is local: "settings" may call get_settings, yet the
  // same pair is refused when it is false.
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
  // An empty list refuses everything, so a command has to be granted explicitly.
  EXPECT_FALSE(AccessList().allows("get_settings", "settings", true));
  // Which names it holds at all: the rest are no commands.
  for (const char* cmd : {"get_settings", "core:event|listen"}) EXPECT_TRUE(acl.knows(cmd)) << cmd;
  // knows looks at the command alone, with the same exact match on case and spaces.
  for (const char* cmd : {"Get_settings", "get_settings ", "nope", ""}) {
    EXPECT_FALSE(acl.knows(cmd)) << cmd;
  }
}

TEST(Bridge, RepliesAndErrorTexts) {
  // The expected texts rely on the JSON library sorting object keys, which puts "error" before
  // "ok" and "ok" before "value". Text outside ASCII stays as UTF-8.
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
  // A window gets the events addressed to "*" and to its own label, in queue order. Payloads are
  // already JSON text and go in as they are, so the text true arrives as a boolean and not as a
  // string.
  EXPECT_EQ(event_batch_for(events, "settings"),
            R"([{"event":"paused-changed","target":"*","payload":true},)"
            R"({"event":"navigate","target":"settings","payload":"/settings"}])");
  EXPECT_EQ(nlohmann::json::parse(event_batch_for(events, "overlay")).size(), 1u);
  // With nothing for the window the result is an empty string and not "[]", so a caller can tell
  // that there is nothing to send.
  EXPECT_EQ(event_batch_for({{"history", "navigate", "1"}}, "overlay"), "");
}

TEST(Bridge, LabelIsEncodedIntoTheScriptAsAnAsciiLiteral) {
  // The label passed in holds the real U+2028 character, while the raw string below expects its
  // six-character escape. The quote is escaped as well, so the label cannot end the literal early.
  std::string script = bridge_script("a\"b</script>\u2028");
  EXPECT_NE(script.find(R"(const label = "a\"b</script>\u2028";)"), std::string::npos);
  EXPECT_EQ(script.find("__LABEL__"), std::string::npos);
}

// The page tests load ui/bridge.js itself; the program must inject that very
// file, only with the label filled in.
TEST(Bridge, InjectedScriptIsThePageFileWithTheLabel) {
  std::ifstream in(ORLISK_SOURCE_DIR "/ui/bridge.js", std::ios::binary);
  ASSERT_TRUE(in);
  std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string placeholder = "__LABEL__";
  ASSERT_EQ(file.find(placeholder), file.rfind(placeholder)) << "the placeholder appears once";
  // find and rfind also agree when the placeholder is absent, so its presence needs a check of its
  // own.
  ASSERT_NE(file.find(placeholder), std::string::npos);
  // The replacement brings its own quotes, because the placeholder stands in the file as a bare
  // word.
  file.replace(file.find(placeholder), placeholder.size(), "\"overlay\"");
  EXPECT_EQ(bridge_script("overlay"), file);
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
