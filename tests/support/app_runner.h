// Running a webview App inside a test: the loop on the test's thread, the
// test body on a worker that starts once set-up has run; the app exits with
// code 0 when the body returns (unless the body ended it otherwise).
//
//   shell::App app = shell::App::create({.app_id = unique_app_id("shell")});
//   int code = run_app_test(app, [](shell::App& a) { ... a.create_window(...) ... });
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/app.h"

namespace orlisk::test {

// A session-bus name of its own for each test process.
std::string unique_app_id(std::string_view what);

// Runs app until it exits and returns run()'s code.
int run_app_test(shell::App& app, std::function<void(shell::App&)> body);

// Polls cond (every 20 ms) until it holds or about 30 s pass; returns
// whether it held.
bool wait_until(const std::function<bool()>& cond);

// Waits until the window's page has loaded with the bridge in place.
bool wait_for_page(shell::Window& window);

// Runs an async function body in the window's page and returns the JSON of
// its result; a failure is a test failure and gives null.
nlohmann::json eval_page(shell::Window& window, const std::string& body);

// Runs fn on the UI thread (GTK objects live there) and waits until it has
// run; not getting there is a test failure.
void on_ui(std::move_only_function<void()> fn);

}  // namespace orlisk::test
