/*
 * Installs the hotkey hook, then builds the remaining dictation parts and gives them all to the
 * engine's start. The hook and the engine receive the same event queue, and the recognizer and the
 * rewriter share one router. A failed hook ends the call with its error before the engine is
 * started.
 */
#include "app/startup/start_dictation_service.h"

#include "app/dictation/engine_adapters.h"
#include "app/dictation/hotkey_queue.h"
#include "app/hotkey/hotkey_hook.h"
#include "app/platform/x11/x11_key_sender.h"

namespace orlisk {

Result<std::unique_ptr<DictationService>> start_dictation_service(
    std::shared_ptr<OverlayController> overlay, std::shared_ptr<PauseFlag> pause,
    std::shared_ptr<SttRouter> router, std::shared_ptr<Db> db, const AppConfig& config,
    HistoryFailureNotice history_failed) {
  auto events = std::make_shared<HotkeyQueue>();
  Result<std::unique_ptr<HotkeyHook>> hook = install_hotkey_hook(events, config.hotkey.binding);
  if (!hook) return fail(std::move(hook).error());
  // Takes its share of router before the call below moves it into the recognizer: braced
  // initializers run in order, so a rewriter built after the recognizer there would get an empty
  // pointer.
  auto rewriter = std::make_shared<ClientRewriter>(router);
  return start_dictation_engine(
      EngineParts{
          .pipeline = {.recognizer =
                           std::make_shared<RouterRecognizer>(std::move(router), config.stt.model),
                       .rewriter = std::move(rewriter),
                       .inserter =
                           std::make_shared<KeySenderInserter>(std::make_unique<X11KeySender>()),
                       .db = std::move(db),
                       .overlay = std::move(overlay),
                       .history_failed = std::move(history_failed)},
          .capture = std::make_unique<MicrophoneSource>(),
          .pause = std::move(pause),
          .events = std::move(events),
          .hook = std::move(*hook),
      },
      config);
}

}  // namespace orlisk
