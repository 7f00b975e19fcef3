// Readable test failure output for the settings records: GoogleTest finds
// these through argument-dependent lookup.
#pragma once

#include <ostream>

#include "core/config.h"

namespace orlisk {

void PrintTo(const AppConfig& config, std::ostream* os);
void PrintTo(const HotkeyBinding& binding, std::ostream* os);

}  // namespace orlisk
