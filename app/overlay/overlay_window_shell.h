// The overlay window on the webview layer: the window labelled "overlay"
// showing overlay.html, and the cursor read from the X server on a
// connection of the host's own.
//
//   auto overlay = OverlayController::create(make_shell_overlay_host(app));
//
// Thread rule: any thread; the webview layer carries every window operation
// to the UI thread and waits for the answers. The hover snapshot never
// involves the UI thread.
#pragma once

#include <memory>

#include "app/overlay/overlay_controller.h"
#include "app/shell/app.h"

namespace orlisk {

inline constexpr std::string_view kOverlayLabel = "overlay";

// A host for the overlay controller that works on the app's windows.
std::unique_ptr<OverlayWindowHost> make_shell_overlay_host(shell::App app);

}  // namespace orlisk
