#include "app/shell/bridge.h"

#include <algorithm>
#include <string>

#include "app/shell/assets.h"
#include "core/json_value.h"

namespace orlisk::shell {
namespace {

// Whether arrays and objects nest deeper than limit anywhere in text.
// Brackets inside strings do not count; for text that is not JSON the
// answer does not matter, since the parse refuses it either way.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Reads a message without building it: whether it is a JSON object, and
// the text of its top-level "cmd" (the last one, as the full reader keeps).
class CommandNameReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool object_root = false;
  std::optional<std::string> cmd;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (at_cmd_) {
      at_cmd_ = false;
      cmd = value;
    }
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) object_root = true;
    return open();
  }
  bool key(string_t& name) override {
    at_cmd_ = depth_ == 1 && name == "cmd";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A "cmd" whose value is no string has no name, as in the full reader.
  bool scalar() {
    if (at_cmd_) cmd.reset();
    at_cmd_ = false;
    return true;
  }
  bool open() {
    (void)scalar();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool at_cmd_ = false;
};

// A message too deep to build: its name, and arguments refused.
Result<IpcMessage> shallow_message(std::string_view text) {
  CommandNameReader reader;
  if (!nlohmann::json::sax_parse(text, &reader) || !reader.object_root) {
    return fail("invalid IPC message: not a JSON object");
  }
  if (!reader.cmd) return fail("invalid IPC message: no command name");
  IpcMessage m;
  m.cmd = std::move(*reader.cmd);
  m.args_refused = std::string(json::kRecursionLimit);
  return m;
}

}  // namespace

void AccessList::allow(std::string command, std::vector<std::string> windows) {
  grants_[std::move(command)].push_back(std::move(windows));
}

bool AccessList::allows(std::string_view command, std::string_view label,
                        bool local_origin) const {
  if (!local_origin) return false;
  auto it = grants_.find(command);
  if (it == grants_.end()) return false;
  for (const auto& windows : it->second) {
    if (std::find(windows.begin(), windows.end(), label) != windows.end()) return true;
  }
  return false;
}

bool AccessList::knows(std::string_view command) const {
  return grants_.find(command) != grants_.end();
}

Status check_ipc_message_size(std::size_t bytes) {
  if (bytes > kMaxIpcMessageBytes) {
    return fail("invalid IPC message: larger than " + std::to_string(kMaxIpcMessageBytes) +
                " bytes");
  }
  return {};
}

Result<IpcMessage> parse_ipc_message(std::string_view text) {
  if (Status size = check_ipc_message_size(text.size()); !size) return fail(std::move(size).error());
  // Copying a value recurses once per level: a deep one is never built.
  if (nests_deeper_than(text, kMaxIpcDepth)) return shallow_message(text);
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("invalid IPC message: not a JSON object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) return fail("invalid IPC message: no command name");
  IpcMessage m;
  m.cmd = cmd->get<std::string>();
  if (auto bytes = j.find("bytes"); bytes != j.end()) {
    if (!bytes->is_array()) return fail("invalid IPC message: bytes is not an array");
    std::string raw;
    raw.reserve(bytes->size());
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<unsigned>() > 255) {
        return fail("invalid IPC message: bytes holds a value that is not a byte");
      }
      raw.push_back(static_cast<char>(b.get<unsigned>()));
    }
    m.bytes = std::move(raw);
  } else if (auto args = j.find("args"); args != j.end()) {
    m.args = std::move(*args);
  } else {
    m.args = nlohmann::json::object();
  }
  return m;
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string reply_ok(const JsonText& value) {
  return "{\"ok\":true,\"value\":" + value.text() + "}";
}

std::string reply_error(std::string_view message) {
  return to_json_text(nlohmann::json{{"ok", false}, {"error", std::string(message)}});
}

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string command_not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string event_batch_for(const std::vector<QueuedEvent>& events, std::string_view label) {
  std::string out;
  for (const QueuedEvent& e : events) {
    if (e.target != "*" && e.target != label) continue;
    out += out.empty() ? "[" : ",";
    // The payload is already JSON text; only the names need encoding.
    out += "{\"event\":" + to_json_text(e.event) + ",\"target\":" + to_json_text(e.target) +
           ",\"payload\":" + e.payload_json + "}";
  }
  if (!out.empty()) out += "]";
  return out;
}

std::string bridge_script(std::string_view label) {
  static constexpr std::string_view kPlaceholder = "__LABEL__";
  std::string literal =
      nlohmann::json(std::string(label)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // The build embeds ui/bridge.js with every page and checks it has the
  // placeholder (tests/app/shell/bridge_test.cpp).
  std::string script = asset_bytes(kBridgeAssetPath).value_or(std::string());
  if (auto at = script.find(kPlaceholder); at != std::string::npos) {
    script.replace(at, kPlaceholder.size(), literal);
  }
  return script;
}

std::string origin_of(std::string_view uri) {
  auto sep = uri.find("://");
  if (sep == std::string_view::npos || sep == 0) return "";
  auto end = uri.find_first_of("/?#", sep + 3);
  return std::string(uri.substr(0, end));
}

}  // namespace orlisk::shell
