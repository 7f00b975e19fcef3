// Starting the dictation engine with the program's real parts: the keyboard
// hook, the shared speech router and store, the rewrite client, the X11 key
// sender and the default microphone.
//
//   auto overlay = OverlayController::create(make_shell_overlay_host(app));
//   auto service = start_dictation_service(overlay, pause, router, db, config);
//   if (!service) log::error("orlisk_lib", "failed to start dictation service",
//                            {log::display("error", service.error().outermost())});
//
// Thread rule: called once, on the set-up (UI) thread.
#pragma once

#include <memory>

#include "app/dictation/dictation_service.h"

namespace orlisk {

class SttRouter;

// Installs the hook with the configured binding (its error is returned
// unchanged: "hotkey hook already initialized", or the window system's when
// the keyboard cannot be watched, so the caller never runs a service that
// cannot hear the hotkey), then starts the engine. The rewrite client reads
// the base address from the router's cloud client at each rewrite, so an
// address saved later reaches it as it reaches recognition. history_failed,
// when set, hears of the first failed history save.
Result<std::unique_ptr<DictationService>> start_dictation_service(
    std::shared_ptr<OverlayController> overlay, std::shared_ptr<PauseFlag> pause,
    std::shared_ptr<SttRouter> router, std::shared_ptr<Db> db, const AppConfig& config,
    HistoryFailureNotice history_failed = nullptr);

}  // namespace orlisk
