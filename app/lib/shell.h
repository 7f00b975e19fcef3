// What the shell's pieces share for the life of the process: the app, the
// shared application state, the pause flag, the overlay controller, and the
// tray. start-up makes one Shell and hands it (by shared_ptr) to set-up, the
// tray handlers, the command handler and the exit handler.
//
// Thread rule: app, state, pause and overlay are thread-safe handles; tray
// is touched only on the UI thread, where every handler of the shell runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/app.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

struct AppState;
class OverlayController;
class PauseFlag;
namespace shell {
class Tray;
}

struct Shell {
  explicit Shell(shell::App a);
  ~Shell();

  // Constant after start-up.
  shell::App app;
  std::shared_ptr<AppState> state;
  std::shared_ptr<PauseFlag> pause;
  std::shared_ptr<OverlayController> overlay;
  // Saves the settings (save_config); tests point it elsewhere.
  std::function<Status(const AppConfig&)> save;

  // UI thread only.
  std::unique_ptr<shell::Tray> tray;  // the pause item lives in it
};

}  // namespace orlisk
