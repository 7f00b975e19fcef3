// Build-time writer of the commands the page tests' stand-in bridge answers,
// taken from the program's command table (app/commands/command_table.h):
//
//   orlisk_page_commands OUT.json
//
// writes [{"name": "get_settings", "args": []}, {"name": "save_settings",
// "args": ["patch"]}, ...] in table order (each command's argument keys in
// reading order). Exit status 1 when the file cannot be written.
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/commands/command_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.json\n", argv[0]);
    return 1;
  }
  nlohmann::ordered_json commands = nlohmann::ordered_json::array();
  for (const orlisk::CommandEntry& e : orlisk::command_table()) {
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (const orlisk::ArgSpec& arg : e.args) keys.push_back(arg.key);
    commands.push_back({{"name", e.name}, {"args", std::move(keys)}});
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << commands.dump(1) << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
