// Holding the global hotkey back while the settings page captures a new
// combination: the keyboard hook then matches nothing and grabs no key, so
// pressing the current combination neither starts a dictation nor is kept
// from the page. Ending the capture (the page closes its capture box, or
// the settings window closes) hands the configured binding back.
//
//   set_hotkey_capture(*shell.state, true);    // the page's capture box opened
//   set_hotkey_capture(*shell.state, false);   // closed, or the window went away
//
// A settings save during the capture hands the configured binding over as
// always, which also ends it. Thread rule: any thread; AppState's lock is
// held only while the hook is handed its binding.
#pragma once

#include "core/bindings.h"

namespace orlisk {

class AppState;

// A binding that no key press completes and that grabs no key.
HotkeyBinding inert_binding();

// active: the hook takes the inert binding; otherwise, when a capture is
// under way, the configured one. The hook is not touched while the
// dictation service (or its hook) is missing.
void set_hotkey_capture(AppState& state, bool active);

}  // namespace orlisk
