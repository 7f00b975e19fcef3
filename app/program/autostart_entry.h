// The program's entry in the desktop session's autostart folder: named
// "Orlisk", starting this program's executable. The setting `autostart`
// says whether it is there; set-up and every saved change of the settings
// bring the entry in line with it (app/shell/autostart.h does the writing).
//
//   if (Status s = sync_autostart(config); !s) log::warn(..., s.error().outermost());
//
// Thread rule: any thread; each call reads or writes one small file.
#pragma once

#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// Enables or disables the session autostart entry as config.autostart
// says. Fails with the autostart service's error.
Status sync_autostart(const AppConfig& config);
// Whether the session autostart entry is there now (false when that cannot
// be told).
bool autostart_entry_present();

}  // namespace orlisk
