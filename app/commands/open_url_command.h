// open_url: opens a web address or one of the program's own folders with the
// desktop's default handler, and nothing else.
//
// Accepted: an absolute "http://" or "https://" address (scheme in any
// case) without white space or control characters, handed on unchanged;
// and the absolute path of a folder that exists inside the data directory
// (the data directory itself, `models`, `logs`), after symbolic links are
// resolved. Everything else (a "file:" address, "javascript:", a relative
// path, a file such as a script or a ".desktop" entry, a folder elsewhere)
// is refused with kOpenUrlRefused and nothing is launched: a page must not
// be able to start programs.
//
// Thread rule: any thread; the launch does not wait for the opened program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/program/program.h"
#include "app/shell/app.h"
#include "core/error.h"

namespace orlisk {

inline constexpr std::string_view kOpenUrlRefused =
    "Открыть можно только адрес http:// или https:// или папку с данными Орлиска";

// What open_url would hand to the default handler: the address, or the
// folder's resolved path. Fails with kOpenUrlRefused.
Result<std::string> open_url_target(std::string_view url, const std::filesystem::path& data_dir);

// The command: null, the refusal, or the desktop's error text.
shell::CommandResult open_url(Program& program, const std::string& url);

}  // namespace orlisk
