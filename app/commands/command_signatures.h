// The arguments each command reads from the page's JSON object, by key and
// type, in reading order: the command table's rows read exactly these
// (tests hold them to it), and the argument fuzz target feeds arbitrary
// JSON to every command's readers through them.
//
// Thread rule: constants.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orlisk {

class ArgReader;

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

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSignature {
  std::string_view name;
  std::span<const ArgSpec> args;
};

// Every command of the table, in the order of the application's command list.
std::span<const CommandSignature> command_signatures();

// Reads one argument of the given type and drops the value (the fuzz
// target and tests). Failures land in the reader.
void read_argument(ArgReader& reader, const ArgSpec& arg);

}  // namespace orlisk
