/*
 * Two endless loops share one interruptible sleep: one logs a counter from its own thread, the
 * other posts a log task to the event loop. The second line therefore appears only when that loop
 * gets to run the task.
 */
#include "app/startup/liveness.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/log/log.h"
#include "app/platform/threads.h"
#include "app/platform/ui_thread.h"
#include "app/program/logging.h"

namespace orlisk {
namespace {

// Sleeps for period or until stop is requested; false when stopped.
bool sleep_for(std::chrono::milliseconds period, const std::stop_token& stop) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  // The predicate is never true, so the wait ends only by timeout or stop, and the token decides
  // the result. A default token can never stop.
  return !cv.wait_for(lock, stop, period, [] { return false; }) && !stop.stop_requested();
}

}  // namespace

void run_heartbeat(std::chrono::milliseconds period, std::stop_token stop) {
  std::uint64_t tick = 0;
  while (sleep_for(period, stop)) {
    ++tick;
    log::info(kLogTarget, "heartbeat", {log::num("tick", tick)});
  }
}

void run_main_thread_watchdog(std::chrono::milliseconds period, std::stop_token stop) {
  while (sleep_for(period, stop)) {
    (void)post_to_ui([] { log::info(kLogTarget, "main-thread heartbeat"); });
  }
}

Status start_heartbeat() {
  return spawn_detached("heartbeat", [] { run_heartbeat(kHeartbeatPeriod); });
}

Status start_main_thread_watchdog() {
  return spawn_detached("main-thread-watchdog",
                        [] { run_main_thread_watchdog(kWatchdogPeriod); });
}

}  // namespace orlisk
