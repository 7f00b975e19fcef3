/*
 * Decides whether a string sent by a page may be opened, then opens it. open_url passes the string
 * to open_url_target, which tries it as a web address first and as a folder under the data
 * directory second. Whatever comes back goes to program.open or, when that is unset, to the
 * desktop's default handler.
 */
#include "app/commands/open_url_command.h"

#include <algorithm>
#include <system_error>

#include "app/shell/open_uri.h"
#include "core/data_dir.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

bool is_web_address(std::string_view url) {
  std::string_view rest;
  if (unicode::starts_with_ascii_nocase(url, "https://")) {
    rest = url.substr(8);
  } else if (unicode::starts_with_ascii_nocase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  // A host must follow; blanks and control characters have no place in an address.
  if (rest.empty() || rest.front() == '/') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // pass for control characters.
    return u <= 0x20 || u == 0x7f;
  });
}

// The folder's resolved path when it is the data directory or lies inside it.
std::optional<std::filesystem::path> data_folder(std::string_view text,
                                                 const std::filesystem::path& data_dir) {
  std::filesystem::path path(text);
  if (text.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::canonical(path, ec);
  if (ec || !std::filesystem::is_directory(folder, ec) || ec) return std::nullopt;
  std::filesystem::path root = std::filesystem::canonical(data_dir, ec);
  if (ec) return std::nullopt;
  // Paths are compared component by component, so for a root /a/data the folder /a/data2 is
  // refused, while /a/data/logs and /a/data itself use up the whole root and pass.
  auto [r, f] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
  if (r != root.end()) return std::nullopt;
  return folder;
}

}  // namespace

Result<std::string> open_url_target(std::string_view url, const std::filesystem::path& data_dir) {
  if (is_web_address(url)) return std::string(url);
  if (auto folder = data_folder(url, data_dir)) return folder->string();
  return fail(std::string(kOpenUrlRefused));
}

shell::CommandResult open_url(Program& program, const std::string& url) {
  Result<std::string> target = open_url_target(url, data_dir());
  if (!target) return std::unexpected(target.error().message);
  Status opened = program.open ? program.open(*target) : shell::open_with_default(*target);
  if (!opened) return std::unexpected(opened.error().outermost());
  return nullptr;
}

}  // namespace orlisk
