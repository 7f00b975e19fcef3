// The whole start-up of the process. main() calls run() and returns its
// code; run() does not return while the program runs.
//
// In this order: the data directory and its log (standard error when the
// file cannot be used), the failure hook, the heartbeat thread, "Orlisk
// starting", the settings (the defaults when they cannot be loaded), the
// store (in memory, with a dialog later, when orlisk.db cannot be opened),
// the speech router, AppState and PauseFlag, the application on the webview
// layer with its hooks, the manifest built on a thread with an 8 MiB stack,
// and the event loop. Set-up runs once the loop has started.
//
// Before the settings are read, start-up checks that an X11 display can be
// opened; without one it says so on standard error and ends with code 1.
// In a Wayland session it logs and shows, once set-up is done, that the
// hotkey, detection and typing reach only X11 programs.
//
// Exit codes: 0 after the tray's quit; 1 without an X11 display; 101 after
// a fatal start-up failure or an unexpected failure on the UI thread.
// Thread rule: main thread.
#pragma once

namespace orlisk {

inline constexpr int kFatalExitCode = 101;

int run(int argc, char** argv);

}  // namespace orlisk
