// Reading a command's named arguments from the page's JSON object.
//
// Each argument is looked up under its key (the body's parameter name:
// size, items, id, url, model, token, patch, paused, name, body, profile,
// heard, replacement, backup). Keys a command does not read are ignored;
// arguments that are not a JSON object count as absent keys. Read the
// arguments in the command's order; the first failure is kept and every
// later read is skipped (it returns an empty value), so only the first bad
// argument is reported:
//
//   ArgReader args(call);
//   std::optional<std::string> id = args.optional_text("id");
//   std::string heard = args.text("heard");
//   std::string replacement = args.text("replacement");
//   if (!args) return std::unexpected(*args.error());
//
// The argument error is
//   invalid args `<key>` for command `<name>`: <reason>
// where the reason is "command <name> missing required key <key>" for an
// absent key, "command <name> expected a value for key <key> but the IPC
// call used a bytes payload" when the page sent raw bytes, and otherwise
// the JSON reader's message for the type ("invalid type: null, expected a
// string", "unknown variant `Tiny`, expected one of ...", "missing field
// `name`" ...), or "recursion limit exceeded" for a value nested too deeply,
// also when the bridge refused to build a message that deep.
//
// Types: text (a string), optional text (a string; absent or null is no
// value), boolean, SttModelSize (its wire name), ConfigPatch, AppProfile,
// BackupData (records: an object or an array of the values in field order)
// and a list of Replacement records. Null is refused for every type but the
// optional text.
//
// Each row of the command table (command_table.h) declares its arguments
// as ArgSpecs, key and type in reading order, and its reader reads exactly
// those; test_read_argument reads one by its ArgSpec (the fuzz targets feed
// every command's arguments through it).
//
// Thread rule: one reader per call, on the thread that runs the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/db/backup.h"
#include "app/db/records.h"
#include "core/config.h"
#include "core/config_patch.h"
#include "core/profiles.h"

namespace orlisk {

namespace shell {
struct CommandCall;
}

enum class ArgType : std::uint8_t {
  kText,
  kOptionalText,
  kBoolean,
  kModelSize,
  kPatch,
  kProfile,
  kReplacements,
  kBackup,
};

// One argument of a command: its key in the page's JSON object and its type.
struct ArgSpec {
  std::string_view key;
  ArgType type;
};

class ArgReader {
 public:
  // Reads from call.args (or call.bytes); the call must outlive the reader.
  explicit ArgReader(const shell::CommandCall& call);
  // For tests and the fuzz target: a command name and its arguments (kept
  // by the reader).
  ArgReader(std::string command, nlohmann::json args, bool bytes_payload = false);
  ArgReader(const ArgReader&) = delete;
  ArgReader& operator=(const ArgReader&) = delete;

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  bool boolean(std::string_view key);
  SttModelSize size(std::string_view key);
  ConfigPatch patch(std::string_view key);
  AppProfile profile(std::string_view key);
  std::vector<Replacement> items(std::string_view key);
  BackupData backup(std::string_view key);

  // The argument error of the first failed read, if any.
  const std::optional<std::string>& error() const { return error_; }
  explicit operator bool() const { return !error_; }

  // Implementation details follow.
 private:
  // The value under key converted for the readers; nothing when the read
  // is skipped or failed (error_ set) or, with absent_ok, when the key is
  // absent.
  std::optional<json::Value> value_of(std::string_view key, bool absent_ok);
  void set_error(std::string_view key, std::string_view reason);
  template <class T, class Read>
  T read_as(std::string_view key, Read&& read);

  std::string command_;
  nlohmann::json owned_;  // the arguments when the reader keeps them
  const nlohmann::json* args_;
  bool bytes_;
  std::optional<std::string> refused_;  // why the bridge did not read the arguments
  std::optional<std::string> error_;
};

// Reads one argument as its ArgSpec says and drops the value (the fuzz
// targets and tests). Failures land in the reader.
void test_read_argument(ArgReader& reader, const ArgSpec& arg);

// The argument error text for key of command with the given reason.
std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view reason);

}  // namespace orlisk
