// The signals that ask a program to end: SIGTERM (the session, kill),
// SIGINT (Ctrl+C), SIGHUP (the terminal that started it closed) and SIGQUIT
// (Ctrl+\). Left to their default action they end the process at once,
// possibly between a key's press and its release, leaving the key held in
// the X server; here each one instead runs a handler on the thread of the
// default GLib main context (the UI thread), which quits in order.
//
// GLib's own signal sources know no SIGQUIT, so all four go one way: the
// signal handler writes the signal's number into a pipe (the only work it
// does, and safe there) and a GLib source on the pipe's read end calls the
// handler. A SIGHUP that is ignored when the program starts (nohup) stays
// ignored.
//
//   watch_quit_signals([](int sig) { quit_app(shell); });  // UI thread, once
//
// Process-wide cell: the pipe, made by the first call and never closed (a
// signal may come at any time until the process ends). Thread rule: call on
// the UI thread; the handler runs there, once per signal received.
#pragma once

#include <csignal>
#include <functional>

#include "core/error.h"

namespace orlisk {

// The signals handled, in this order.
inline constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Installs the handlers and the source that calls on_signal with the
// signal's number. Fails with the system's reason when the pipe or a
// handler cannot be set up (the signals then keep their default action).
// A second call replaces the earlier handler.
Status watch_quit_signals(std::function<void(int)> on_signal);

}  // namespace orlisk
