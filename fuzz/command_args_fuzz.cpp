// Every command's argument readers on arbitrary JSON: reading must never
// crash or throw, an argument error always names the command and the key
// that failed first, and later reads never replace it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/commands/command_args.h"
#include "app/commands/command_table.h"

namespace {

void read_all(const orlisk::CommandEntry& sig, const nlohmann::json& args) {
  orlisk::ArgReader reader(std::string(sig.name), args);
  std::string first_error;
  for (const orlisk::ArgSpec& arg : sig.args) {
    orlisk::test_read_argument(reader, arg);
    if (!reader && first_error.empty()) {
      first_error = *reader.error();
      std::string head = "invalid args `" + std::string(arg.key) + "` for command `" +
                         std::string(sig.name) + "`: ";
      if (first_error.rfind(head, 0) != 0) std::abort();
    }
  }
  if (!reader && *reader.error() != first_error) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
  if (args.is_discarded()) return 0;
  for (const orlisk::CommandEntry& sig : orlisk::command_table()) {
    // The input as the whole argument object, and as the value of every key.
    read_all(sig, args);
    nlohmann::json wrapped = nlohmann::json::object();
    for (const orlisk::ArgSpec& arg : sig.args) wrapped[std::string(arg.key)] = args;
    read_all(sig, wrapped);
  }
  return 0;
}
