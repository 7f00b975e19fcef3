// Program: the parts of the running program that its commands, its tray
// and its set-up share for the life of the process: the application on the
// webview layer (shell::App), the shared application state, the pause flag,
// the overlay controller, the command workers, the onboarding back end, and
// the tray. Start-up (app/startup/run.h) makes one Program and hands it to
// set-up, the tray handlers and the command handler.
//
// Thread rule: app, state, pause, overlay, command_lane, side_lanes and
// onboarding are thread-safe handles, used by the UI thread and the command
// bodies; tray, dictation_end and quit_worker are touched only on the UI
// thread (and by start-up on the same thread once the loop has ended).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/cloud/personal_token.h"
#include "app/onboarding/onboarding_events.h"
#include "app/platform/one_shot.h"
#include "app/shell/app.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

class AppState;
class CommandLane;
class CommandLanes;
class Onboarding;
class OverlayController;
class PauseFlag;
namespace shell {
class Tray;
}

// Made only by std::make_shared: work queued for later holds a share
// (shared_from_this).
struct Program : std::enable_shared_from_this<Program> {
  explicit Program(shell::App a);
  ~Program();

  // Constant after start-up.
  shell::App app;
  std::shared_ptr<AppState> state;
  std::shared_ptr<PauseFlag> pause;
  std::shared_ptr<OverlayController> overlay;
  // Saves the settings (save_config); tests point it elsewhere.
  std::function<Status(const AppConfig&)> save;
  // Opens an address or folder with the default handler
  // (shell::open_with_default); tests point it elsewhere.
  std::function<Status(std::string_view)> open;
  // Where the personal token is looked up; tests use an entry of their own.
  TokenSource tokens;
  // The worker that runs the command bodies in call order.
  std::shared_ptr<CommandLane> command_lane;
  // The workers of the commands that run apart from it, one per lane name
  // (app/commands/command_table.h).
  std::shared_ptr<CommandLanes> side_lanes;
  // The first-run back end (model download, microphone test), sending its
  // events through app; tests put in one with their own model files.
  std::shared_ptr<Onboarding> onboarding;

  // UI thread only.
  std::unique_ptr<shell::Tray> tray;  // the pause item lives in it
  // Set by the quit sequence when it stopped the dictation engine: settles
  // once the engine's loop thread has let go of what it used. Start-up
  // waits for it after the event loop, on the same thread.
  std::shared_ptr<OneShot<bool>> dictation_end;
  // The quit's worker (app/startup/tray_menu.h), once a quit began; joined
  // when the program goes.
  std::thread quit_worker;
};

// Events sent to every window of the app; a failed send is dropped.
EventSink app_event_sink(shell::App app);

}  // namespace orlisk
