// The program's data directory: it holds config.json, the `models`
// directory, orlisk.db and `logs`.
//
// Lookup order: `$APPDATA/Orlisk` when APPDATA is set to an absolute path;
// else `$XDG_DATA_HOME/Orlisk` when that is set to an absolute path; else
// `$HOME/.local/share/Orlisk` when HOME is set to an absolute path; else
// `.orlisk-data` under the current directory ("./.orlisk-data" when the
// current directory cannot be read). Relative values are ignored, as the
// XDG base directory rules ask, so the directory never depends on where the
// program happened to be started.
//
// Computed anew on each call (the environment is read every time) and never
// created by the lookup. Thread rule: reads the environment; do not call
// while another thread changes it.
#pragma once

#include <filesystem>

namespace orlisk {

// Never fails.
std::filesystem::path data_dir();

}  // namespace orlisk
