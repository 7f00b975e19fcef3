/*
 * Builds one finished log line as a string and holds the escaping that its text goes through.
 * format_line writes the time, level and target, passes the message through append_escaped, then
 * adds the fields, whose values it takes as already rendered. quote_text and escape_controls are
 * two renderings on that same helper, so messages and values share one notion of a control
 * character. No state is kept between calls.
 */
#include "app/log/log_format.h"

#include <cstdio>

#include "core/unicode.h"

namespace orlisk::log {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";

std::string_view level_text(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return " INFO";
    case Level::Warn: return " WARN";
    case Level::Error: return "ERROR";
  }
  // Reached only by a value outside the named levels, such as a cast integer; it then reads as an
  // error.
  return "ERROR";
}

std::string_view level_color(Level level) {
  switch (level) {
    case Level::Trace: return "\x1b[35m";  // purple
    case Level::Debug: return "\x1b[34m";  // blue
    case Level::Info: return "\x1b[32m";   // green
    case Level::Warn: return "\x1b[33m";   // yellow
    case Level::Error: return "\x1b[31m";  // red
  }
  return "";
}

// Control characters, and the line and paragraph separators, which many
// viewers and JSON-reading tools take as line ends: none of them may end a
// log line early.
bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// Appends value with its control characters escaped; `quoted` also escapes
// the quote and the backslash.
void append_escaped(std::string& out, std::string_view value, bool quoted) {
  for (std::size_t i = 0; i < value.size();) {
    unicode::Decoded d = unicode::decode_at(value, i);
    // Bare text leaves here unless it is a control character, so the quote and backslash cases
    // below serve quoted text only.
    if (!quoted && !is_control(d.cp)) {
      out.append(value.substr(i, d.len));  // the bytes as they are
      i += d.len;
      continue;
    }
    i += d.len;
    switch (d.cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (is_control(d.cp)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(d.cp));
          out += buf;
        } else {
          unicode::append_utf8(out, d.cp);
        }
    }
  }
}

}  // namespace

std::string quote_text(std::string_view value) {
  std::string out = "\"";
  append_escaped(out, value, true);
  out += '"';
  return out;
}

std::string escape_controls(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  append_escaped(out, value, false);
  return out;
}

bool no_color_set(const char* value) {
  // The null test must stay first, as the other two read through the pointer.
  return value != nullptr && value[0] != '\0' && unicode::is_valid_utf8(value);
}

std::string format_line(SysMicros when, Level level, std::string_view target,
                        std::string_view message, std::initializer_list<Field> fields,
                        bool color) {
  // floor rounds towards the past, so the time of day is never negative: one microsecond before
  // 1970 gives 1969-12-31T23:59:59.999999Z, where truncation would give 1970-01-01 and a negative
  // time.
  auto day = std::chrono::floor<std::chrono::days>(when);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss tod{when - day};
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()),
                static_cast<long long>(tod.subseconds().count()));
  std::string line;
  line.reserve(96 + message.size());
  if (color) line.append(kDim);
  line.append(stamp);
  if (color) line.append(kReset);
  line.push_back(' ');
  if (color) line.append(level_color(level));
  line.append(level_text(level));
  if (color) line.append(kReset);
  line.push_back(' ');
  if (color) line.append(kDim);
  line.append(target);
  line.push_back(':');
  if (color) line.append(kReset);
  line.push_back(' ');
  append_escaped(line, message, false);
  for (const Field& f : fields) {
    line.push_back(' ');
    if (color) line.append(kItalic);
    line.append(f.name);
    // Terminal attributes add up, so italic is reset before dim starts; otherwise the equals sign
    // would be both.
    if (color) line.append(kReset).append(kDim);
    line.push_back('=');
    if (color) line.append(kReset);
    // Appended as it stands: escaping must already have happened when the Field was made.
    line.append(f.value);
  }
  line.push_back('\n');
  return line;
}

}  // namespace orlisk::log
