/*
 * Checks wayland_session against a table of made-up environments, each handed over through a
 * lookup callback, so no case has to set a real environment variable.
 */
#include "app/startup/desktop_session.h"

#include <gtest/gtest.h>

#include <map>

namespace orlisk {
namespace {

TEST(DesktopSession, WaylandSessionFromTheEnvironment) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Env env;
    bool wayland;
  };
  const Case cases[] = {
      {"plain X11", {{"XDG_SESSION_TYPE", "x11"}}, false},
      {"nothing set", {}, false},
      {"Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {"empty Wayland display", {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}}, false},
      {"session type", {{"XDG_SESSION_TYPE", "wayland"}}, true},
      {"session type tty", {{"XDG_SESSION_TYPE", "tty"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps unset and empty apart: a missing name gives nullopt, while WAYLAND_DISPLAY set to ""
    // arrives as a present, empty string, which with session type x11 must still give false.
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(wayland_session(env), c.wayland);
  }
}

}  // namespace
}  // namespace orlisk
