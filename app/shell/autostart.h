// The session autostart entry: an XDG autostart file
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config when the variable is
// unset) that starts the program when the user logs in.
//
//   AutostartEntry entry{.name = "Orlisk", .exe = current_executable()};
//   Status s = enable_autostart(entry);      // writes the file
//   Result<bool> on = autostart_enabled("Orlisk");
//   disable_autostart("Orlisk");             // removes it
//
// The Exec line quotes the program's path by the Desktop Entry rules, so a
// path with spaces, quotes, "$" or "%" starts the same program.
// Thread rule: any thread; no state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace orlisk::shell {

struct AutostartEntry {
  std::string name;               // the entry's Name and file name
  std::string exe;                // absolute path of the program
  std::vector<std::string> args;  // extra arguments (none for Orlisk)
};

// The file of the entry named name.
std::filesystem::path autostart_file(std::string_view name);

// Writes the entry (through a temporary file and a rename). Fails with the
// path and the system's reason.
Status enable_autostart(const AutostartEntry& entry);
// Removes the entry; an entry that does not exist is no failure.
Status disable_autostart(std::string_view name);
// Whether the entry's file exists.
Result<bool> autostart_enabled(std::string_view name);

// The running program's absolute path ("" when it cannot be read).
std::string current_executable();

// The Exec value for a command line: each argument quoted where the Desktop
// Entry rules require it, "%" doubled, then escaped as a string value.
std::string desktop_exec_line(const std::vector<std::string>& argv);

}  // namespace orlisk::shell
