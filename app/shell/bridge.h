// The page <-> native protocol of the webview layer, without GTK: the script
// injected into every page (ui/bridge.js, embedded with the pages), the call messages it sends, the access list that
// admits a call, the reply texts, and the event batches sent to pages.
//
// Page side (window.orlisk, injected at document start into every page):
//   const v = await orlisk.invoke("get_settings", {});   // rejects with the bare error text
//   const stop = await orlisk.listen("overlay-update", (e) => show(e.payload));
//   stop();                                               // unlisten
//   orlisk.label;  await orlisk.close();                  // the page's own window
//
// Wire: a call is posted to the script message handler "orlisk" as the JSON
// text {"cmd": name, "args": value} (or {"cmd": name, "bytes": [0..255,...]}
// when the page passed an ArrayBuffer or typed array). A message larger than
// kMaxIpcMessageBytes is refused unread (by the page before it is posted,
// by the window before its text is copied); one nested deeper than
// kMaxIpcDepth is read for its command name only and its arguments are
// refused (the command's first argument gets the argument error "recursion
// limit exceeded"), so no deep value is ever built, copied or walked
// recursively. The access check then decides: a name that the access list
// does not hold at all is answered "Command <name> not found", one it holds
// for other windows or origins "Command <name> not allowed by ACL". The
// reply is the JSON text {"ok": true, "value": v} or {"ok": false, "error":
// text}. Events reach
// the page as one JSON text argument, [{"event": name, "target": "*" | label,
// "payload": value}, ...], handed to the bridge as data by
// webkit_web_view_call_async_javascript_function, never spliced into script
// source.
//
// The framework's own commands, which pass the same access check:
//   "core:event|listen", "core:event|unlisten"  {"event": name}
//   "core:window|close"                          closes the calling window
//
// Thread rule: plain functions and values; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/json_text.h"
#include "core/error.h"

namespace orlisk::shell {

inline constexpr std::string_view kMessageHandlerName = "orlisk";
inline constexpr std::string_view kEventListenCommand = "core:event|listen";
inline constexpr std::string_view kEventUnlistenCommand = "core:event|unlisten";
inline constexpr std::string_view kWindowCloseCommand = "core:window|close";

// Which windows may call which command. Every grant is for the application's
// own origin only: a page from any other origin is refused everything. An
// empty list refuses every call.
class AccessList {
 public:
  // Lets the windows with these exact labels call command.
  void allow(std::string command, std::vector<std::string> windows);
  // Whether the window label, showing a page of the app's origin or not
  // (local_origin), may call command.
  bool allows(std::string_view command, std::string_view label, bool local_origin) const;
  // Whether any window at all may call command.
  bool knows(std::string_view command) const;

 private:
  std::map<std::string, std::vector<std::vector<std::string>>, std::less<>> grants_;
};

// The largest call message read at all (well above what the largest import
// the commands accept takes as JSON text), and the deepest nesting of arrays
// and objects whose arguments are built.
inline constexpr std::size_t kMaxIpcMessageBytes = std::size_t{32} << 20;
inline constexpr std::size_t kMaxIpcDepth = 256;

// One call as the page sent it.
struct IpcMessage {
  std::string cmd;
  nlohmann::json args;               // null when the page sent bytes
  std::optional<std::string> bytes;  // the raw bytes, when it did
  // Why the arguments were not read (a message nested too deeply); args is
  // then null.
  std::optional<std::string> args_refused;
};

// Fails with "invalid IPC message: larger than 33554432 bytes" when a
// message of at least `bytes` bytes is too large to be read at all. The
// page side (ui/bridge.js) refuses such a message with the same text before
// posting it; the window refuses one posted past it by its length in UTF-16
// code units (each at least one byte of UTF-8) before copying its text.
Status check_ipc_message_size(std::size_t bytes);

// Reads a call message. Fails with "invalid IPC message: ..." when the text
// is too large (check_ipc_message_size) or is not a JSON object with a
// string "cmd".
Result<IpcMessage> parse_ipc_message(std::string_view text);

// The reply texts.
std::string reply_ok(const JsonText& value);
std::string reply_error(std::string_view message);

// The framework's error texts, exactly as the pages see them.
std::string command_not_found_text(std::string_view command);
std::string command_not_allowed_text(std::string_view command);

// JSON text of a value; invalid UTF-8 in strings is replaced, never thrown.
std::string to_json_text(const nlohmann::json& value);

// One queued event: the target is "*" for every window or a label.
struct QueuedEvent {
  std::string target;
  std::string event;
  std::string payload_json;
};

// The batch of events for the window label, in queue order: those sent to
// every window and those sent to label. Returns "" when none applies.
std::string event_batch_for(const std::vector<QueuedEvent>& events, std::string_view label);

// Where the page side of the bridge sits among the embedded pages
// (ui/bridge.js).
inline constexpr std::string_view kBridgeAssetPath = "/bridge.js";

// The script injected into the page of the window label: ui/bridge.js with
// the label filled in.
std::string bridge_script(std::string_view label);

// The origin ("scheme://host[:port]") of an absolute URI; "" when it has none.
std::string origin_of(std::string_view uri);

}  // namespace orlisk::shell
