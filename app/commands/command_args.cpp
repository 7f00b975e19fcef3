/*
 * Turns the named entries of a page's call into typed values and keeps the first failure as text.
 * A typed read first goes through value_of, which finds the entry and converts it, and then
 * through the JSON reader for its type; a failure in either step lands in error_. A failed read
 * returns an empty value that looks like a real one, so the caller must test the reader after its
 * reads and before it uses the values.
 */
#include "app/commands/command_args.h"

#include "app/db/record_json.h"
#include "app/shell/app.h"

namespace orlisk {

std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

ArgReader::ArgReader(const shell::CommandCall& call)
    : command_(call.name),
      args_(&call.args),
      bytes_(call.bytes.has_value()),
      refused_(call.args_refused) {}

// args_ points at this object's own owned_, so a member-wise copy would still point into the first
// reader; that is why copying is deleted.
ArgReader::ArgReader(std::string command, nlohmann::json args, bool bytes_payload)
    : command_(std::move(command)), owned_(std::move(args)), args_(&owned_), bytes_(bytes_payload) {}

// Overwrites without a check. The first error survives because value_of stops early once error_ is
// set, and the other callers get here only after value_of gave them a value.
void ArgReader::set_error(std::string_view key, std::string_view reason) {
  error_ = argument_error_text(command_, key, reason);
}

std::optional<json::Value> ArgReader::value_of(std::string_view key, bool absent_ok) {
  if (error_) return std::nullopt;
  // The payload checks come before the lookup and ignore absent_ok, so an optional argument in an
  // unreadable call is an error rather than a missing value.
  if (bytes_) {
    set_error(key, "command " + command_ + " expected a value for key " + std::string(key) +
                       " but the IPC call used a bytes payload");
    return std::nullopt;
  }
  if (refused_) {
    set_error(key, *refused_);
    return std::nullopt;
  }
  const nlohmann::json* found = nullptr;
  if (args_->is_object()) {
    auto it = args_->find(key);
    if (it != args_->end()) found = &*it;
  }
  if (!found) {
    if (!absent_ok) {
      // For set_paused called with {}, the full text is: invalid args `paused` for command
      // `set_paused`: command set_paused missing required key paused.
      set_error(key, "command " + command_ + " missing required key " + std::string(key));
    }
    return std::nullopt;
  }
  // Only the argument's own value is converted: a deep value under a key
  // the command does not read never matters.
  Result<json::Value> value = json::from_nlohmann(*found);
  if (!value) {
    set_error(key, value.error().message);
    return std::nullopt;
  }
  return std::move(*value);
}

template <class T, class Read>
T ArgReader::read_as(std::string_view key, Read&& read) {
  std::optional<json::Value> v = value_of(key, false);
  // With absent_ok false, an empty result means error_ is set, so this T{} cannot pass for a value
  // that was read.
  if (!v) return T{};
  T out{};
  if (Status s = read(*v, out); !s) {
    set_error(key, s.error().message);
    return T{};
  }
  return out;
}

std::string ArgReader::text(std::string_view key) {
  return read_as<std::string>(key, json::read_string);
}

std::optional<std::string> ArgReader::optional_text(std::string_view key) {
  std::optional<json::Value> v = value_of(key, true);
  // Either an absent key or an error; only error_ tells them apart. A present null goes on to
  // read_optional instead.
  if (!v) return std::nullopt;
  std::optional<std::string> out;
  if (Status s = json::read_optional(*v, out, json::read_string); !s) {
    set_error(key, s.error().message);
    return std::nullopt;
  }
  return out;
}

bool ArgReader::boolean(std::string_view key) { return read_as<bool>(key, json::read_bool); }

SttModelSize ArgReader::size(std::string_view key) {
  return read_as<SttModelSize>(key, [](const json::Value& v, SttModelSize& out) {
    return json::read_enum(v, json::Duplicates::KeepLast, "SttModelSize", kSttModelSizeNames, out);
  });
}

ConfigPatch ArgReader::patch(std::string_view key) {
  return read_as<ConfigPatch>(key, [](const json::Value& v, ConfigPatch& out) {
    return read_config_patch(v, json::Duplicates::KeepLast, out);
  });
}

AppProfile ArgReader::profile(std::string_view key) {
  return read_as<AppProfile>(key, [](const json::Value& v, AppProfile& out) {
    return read_profile(v, json::Duplicates::KeepLast, out);
  });
}

std::vector<Replacement> ArgReader::items(std::string_view key) {
  // replacements_from_json returns its list rather than filling one in, so the lambda adapts it to
  // the form read_as calls.
  return read_as<std::vector<Replacement>>(
      key, [](const json::Value& v, std::vector<Replacement>& out) -> Status {
        Result<std::vector<Replacement>> list = replacements_from_json(v);
        if (!list) return fail(std::move(list).error());
        out = std::move(*list);
        return {};
      });
}

BackupData ArgReader::backup(std::string_view key) {
  return read_as<BackupData>(key, [](const json::Value& v, BackupData& out) {
    return read_backup(v, json::Duplicates::KeepLast, out);
  });
}

void test_read_argument(ArgReader& reader, const ArgSpec& arg) {
  // There is no default: a new ArgType without a case here would be skipped with no error.
  switch (arg.type) {
    case ArgType::kText: (void)reader.text(arg.key); break;
    case ArgType::kOptionalText: (void)reader.optional_text(arg.key); break;
    case ArgType::kBoolean: (void)reader.boolean(arg.key); break;
    case ArgType::kModelSize: (void)reader.size(arg.key); break;
    case ArgType::kPatch: (void)reader.patch(arg.key); break;
    case ArgType::kProfile: (void)reader.profile(arg.key); break;
    case ArgType::kReplacements: (void)reader.items(arg.key); break;
    case ArgType::kBackup: (void)reader.backup(arg.key); break;
  }
}

}  // namespace orlisk
