// Running helper programs (pactl, espeak-ng, xdotool, xclip) from tests.
#pragma once

#include <optional>
#include <string>

namespace orlisk::test {

// Runs `command` through /bin/sh; its standard output when it exits with 0,
// none otherwise (standard error goes to the test's log).
std::optional<std::string> run_command(const std::string& command);

// Whether a program of that name is on PATH.
bool have_program(const std::string& name);

// `text` quoted for /bin/sh.
std::string shell_quote(const std::string& text);

}  // namespace orlisk::test
