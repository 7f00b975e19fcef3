// Every process-wide cell of the program, in one list: what it holds, where
// it lives, and how a test resets or replaces it. A cell is kept only where
// the thing it stands for is one per process (the UI thread, the X error
// handler, a signal pipe) or must outlive every detached worker (most are
// never destroyed for that reason). A new cell is added here, with its hook.
//
// This header declares nothing; it is the list. Thread rule: each cell's
// own header says it.
//
//  Cell                               Lives in                            Reset / replace
//  ---------------------------------  ----------------------------------  -------------------------------
//  the installed logger               app/log/log.cpp                     install_logger, uninstall_logger
//  the failure hook                   app/platform/threads.cpp            set_failure_hook (returns the old)
//  the UI thread's id, whether its    app/platform/ui_thread.cpp          mark_ui_thread / mark_ui_loop_ended
//    loop runs, the tasks posted to                                          (each loop run marks them anew)
//    it
//  our X connections behind the X     app/platform/x11/x_connection.cpp   none: a connection leaves the
//    error handler, the handler                                             registry when it closes; the
//    before it, "the process is                                             ending flag is set by the exit
//    ending"                                                                handler
//  the hold of Control before V       app/platform/x11/x11_key_sender.cpp test_set_control_hold
//  the quit-signal pipe               app/platform/quit_signals.cpp       none: made by the first call,
//                                                                           never closed
//  the WebKit variables set here      app/shell/web_memory.cpp            none: read by
//                                                                           variables_set_for_webkit
//  "a keyboard hook is installed"     app/hotkey/hotkey_hook.cpp          test_reset_hotkey_hook_cell
//  "the X11 hook injected its mask    app/hotkey/x11_keyboard.cpp         none: one log line per process
//    key" (logged once)
//  the injection gate (its scopes,    app/inject/injection_gate.cpp       test_reopen_injection_gate
//    closed or not)
//  the store clock                    app/db/store_clock.cpp              none: tests hand Db a StoreClock
//                                                                           of their own (DbOptions)
//  the program's model files and      app/models/model_files.cpp          test_set_default_model_catalog
//    their catalogue                                                        (before first use); tests build
//                                                                           a ModelFiles of their own
//  "the keyring could not be read"    app/cloud/personal_token.cpp        none: one warning per process
//    (warned once)
//  whisper.cpp's log handler          app/stt/local/local_stt.cpp         none: installed once
//  the pause at each check of a       app/stt/local/local_stt.cpp         test_set_local_check_pause
//    local recognition
//  curl's global initialisation       app/net/http_common.cpp             none: once per process
//  the terminate handler before ours  app/program/logging.cpp             none: set once by
//                                                                           install_panic_logging
#pragma once
