/*
 * Drives a webview app from a test: the app's loop holds the calling thread while the body runs on
 * a worker. The page helpers go through test_eval, with wait_until as the polling loop.
 */
#include "support/app_runner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/platform/ui_thread.h"

namespace orlisk::test {

std::string unique_app_id(std::string_view what) {
  return "com.orlisk.test." + std::string(what) + ".p" + std::to_string(getpid());
}

int run_app_test(shell::App& app, std::function<void(shell::App&)> body) {
  std::thread worker;
  app.on_ready([&worker, body = std::move(body)](shell::App& a) -> Status {
    worker = std::thread([a, body]() mutable {
      body(a);
      a.exit(0);
    });
    return {};
  });
  int code = app.run();
  // Not joinable when the app ended before on_ready ran; destroying a joinable std::thread would
  // terminate the process.
  if (worker.joinable()) worker.join();
  return code;
}

bool wait_until(const std::function<bool()>& cond) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last check counts a condition that came true during the final sleep.
  return cond();
}

bool wait_for_page(shell::Window& window) {
  return wait_until([&] {
    auto r = window.test_eval(
        "return document.readyState === 'complete' && typeof window.orlisk === 'object';");
    return r && *r == "true";
  });
}

nlohmann::json eval_page(shell::Window& window, const std::string& body) {
  Result<std::string> r = window.test_eval(body);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  // Parses without exceptions: malformed JSON gives a discarded value instead of a throw.
  return r ? nlohmann::json::parse(*r, nullptr, false) : nlohmann::json();
}

void on_ui(std::move_only_function<void()> fn) { ASSERT_TRUE(run_on_ui_void(std::move(fn))); }

}  // namespace orlisk::test
