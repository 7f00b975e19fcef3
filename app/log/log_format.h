// The log line. One line per event, in this order:
//   2026-12-17T04:05:06.123456Z  INFO orlisk_lib::dictation: STT returned stt_ms=412 source="cloud"
// - the UTC time with microseconds and a Z, then a space;
// - the level right-aligned in five characters (TRACE, DEBUG,  INFO,  WARN,
//   ERROR), then a space;
// - the target, a colon and a space; the message;
// - each field as a space, its name, "=" and its rendered value;
// - a line feed.
// The message and bare (display) values have their control characters (and
// U+2028/U+2029, the line and paragraph separators) escaped as text values
// do, so no value can end a line early, forge one or send escape sequences
// to a terminal that shows the log.
// With colour, the time and target are dimmed, the level coloured by level
// and field names italic; the escape sequences go into the file as they are.
// Thread rule: pure functions.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/log/log.h"

namespace orlisk::log {

using SysMicros = std::chrono::sys_time<std::chrono::microseconds>;

std::string format_line(SysMicros when, Level level, std::string_view target,
                        std::string_view message, std::initializer_list<Field> fields,
                        bool color);
// The text-field rendering: double quotes, escapes for quote, backslash,
// control characters and U+2028/U+2029 ("\u{2028}").
std::string quote_text(std::string_view value);
// The bare rendering: control characters (C0, DEL, C1) and U+2028/U+2029
// escaped as in quote_text, everything else as it is, no quotes.
std::string escape_controls(std::string_view value);
// Whether NO_COLOR's value turns colour off: any non-empty valid UTF-8 value.
bool no_color_set(const char* value);

}  // namespace orlisk::log
