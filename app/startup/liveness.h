// The liveness threads: `heartbeat` logs "heartbeat" with a counter every
// period (120 s); `main-thread-watchdog` posts a task to the event-loop
// thread every period (60 s) that logs "main-thread heartbeat". Nothing
// reacts to a gap: a run of "heartbeat" lines without main-thread lines
// shows a stuck event loop. Both run for the life of the process (tests
// pass a short period and a stop token).
// Thread rule: each body runs on its own thread.
#pragma once

#include <chrono>
#include <stop_token>

#include "core/error.h"

namespace orlisk {

inline constexpr std::chrono::seconds kHeartbeatPeriod{120};
inline constexpr std::chrono::seconds kWatchdogPeriod{60};

// Body of `heartbeat`: sleep, count (first value 1), log; until stopped.
void run_heartbeat(std::chrono::milliseconds period, std::stop_token stop = {});
// Body of `main-thread-watchdog`: sleep, post the heartbeat task to the
// event loop (a failed post is ignored); until stopped.
void run_main_thread_watchdog(std::chrono::milliseconds period, std::stop_token stop = {});

// Start the two threads detached with the standard periods.
Status start_heartbeat();
Status start_main_thread_watchdog();

}  // namespace orlisk
