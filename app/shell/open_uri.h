// Opening a URL or a local folder or file with the user's default handler
// (GIO: the desktop's registered application for the scheme or type).
//
//   Status s = open_with_default("https://example.org/help");
//   Status t = open_with_default("/home/u/.local/share/Orlisk/logs");
//
// Thread rule: any thread; the launch itself does not wait for the handler.
#pragma once

#include <string_view>

#include "core/error.h"

namespace orlisk::shell {

// Opens target: an absolute path is opened as a file URI, anything else is
// taken as a URI. Fails with GIO's message when no handler takes it.
Status open_with_default(std::string_view target);

}  // namespace orlisk::shell
