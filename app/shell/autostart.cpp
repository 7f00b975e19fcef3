/*
 * Manages the desktop file that starts the program at login. Enabling, disabling and the query all
 * derive the path from the entry's name, so they must be given the same one. The file's presence
 * is the only state: its contents are not read back. The command line is encoded in two layers,
 * quotes around single arguments and then string escapes over the whole line.
 */
#include "app/shell/autostart.h"

#include <cstdlib>
#include <system_error>

#include "core/posix_file.h"

namespace orlisk::shell {
namespace {

namespace fs = std::filesystem;

std::string quote_argument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
  std::string out;
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  // An empty argument also gets quotes; bare, it would vanish between the separating spaces.
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) return out;
  std::string quoted = "\"";
  // This runs over the text with "%" already doubled, and adds its backslashes in one pass, so
  // none is escaped twice here.
  for (char c : out) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The string-value escapes of a desktop file, applied after quoting.
std::string escape_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

fs::path config_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value counts as unset.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".config";
}

std::string system_reason(const std::error_code& ec) { return ec.message(); }

}  // namespace

std::string desktop_exec_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += quote_argument(arg);
  }
  // Escaping comes last because a reader undoes it first: /a$b is quoted as "/a\$b" and stored as
  // "/a\\$b".
  return escape_value(line);
}

fs::path autostart_file(std::string_view name) {
  return config_dir() / "autostart" / (std::string(name) + ".desktop");
}

Status enable_autostart(const AutostartEntry& entry) {
  fs::path file = autostart_file(entry.name);
  std::error_code ec;
  // Directories that already exist are no error.
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail("autostart: create " + file.parent_path().string() + ": " + system_reason(ec));
  std::vector<std::string> argv{entry.exe};
  argv.insert(argv.end(), entry.args.begin(), entry.args.end());
  // A line break in the name is written as a backslash and an n, so it cannot begin a line of its
  // own in the file.
  std::string text = "[Desktop Entry]\nType=Application\nName=" + escape_value(entry.name) +
                     "\nExec=" + desktop_exec_line(argv) +
                     "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // Through <file>.tmp: a session starting meanwhile, or a crash, never
  // finds half an entry.
  if (Status written = replace_file(file, text, 0644); !written) {
    return fail("autostart: " + written.error().message);
  }
  return {};
}

Status disable_autostart(std::string_view name) {
  fs::path file = autostart_file(name);
  std::error_code ec;
  fs::remove(file, ec);
  // Removing a missing file leaves ec clear, so disabling twice succeeds.
  if (ec) return fail("autostart: remove " + file.string() + ": " + system_reason(ec));
  return {};
}

Result<bool> autostart_enabled(std::string_view name) {
  fs::path file = autostart_file(name);
  std::error_code ec;
  bool exists = fs::exists(file, ec);
  // A missing file does not set ec; only a failed lookup does, such as a directory that may not be
  // searched.
  if (ec) return fail("autostart: " + file.string() + ": " + system_reason(ec));
  return exists;
}

std::string current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace orlisk::shell
