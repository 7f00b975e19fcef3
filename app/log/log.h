// The program's log: structured events with a level, a target naming the
// emitting module, a message and named fields, written as one line each.
//
//   log::info("orlisk_lib::dictation", "STT returned",
//             {log::num("stt_ms", 412), log::text("source", "cloud")});
//   log::error("orlisk_lib", "failed to load config, using defaults",
//              {log::display("error", err.outermost())});
//
// Line format (see log_format.h): UTC time, level, target, message, fields.
// Until a logger is installed (start-up installs the daily file logger),
// events are dropped, so library code and tests may log freely.
//
// Process-wide cell: the installed logger (one per process, replaceable by
// tests through install_logger). Thread rule: every function may be called
// from any thread; each line is formatted on the calling thread and written
// whole in one append.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace orlisk::log {

enum class Level : std::uint8_t { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

// One named field, its value already rendered as it appears in the line.
struct Field {
  std::string_view name;
  std::string value;
};

// A text value: written in double quotes with escapes.
Field text(std::string_view name, std::string_view value);
// A value recorded for display (errors, paths): written bare.
Field display(std::string_view name, std::string_view value);
// A float as the shortest text that reads back the same.
std::string format_float(double v);
// A 32-bit float as its own shortest text (0.006, not 0.006000000052154064).
std::string format_float(float v);
// A boolean or number: written bare.
Field flag(std::string_view name, bool value);
template <class T>
  requires std::is_arithmetic_v<T>
Field num(std::string_view name, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return display(name, format_float(static_cast<double>(value)));
  } else {
    return display(name, std::to_string(value));
  }
}
// An optional number: None or Some(n).
template <class T>
Field opt_num(std::string_view name, std::optional<T> value) {
  return display(name, value ? "Some(" + std::to_string(*value) + ")" : std::string("None"));
}
// Where finished lines go. Implementations must accept calls from any thread.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write_line(std::string_view line) = 0;
};

class Filter;

// Installs the process-wide logger (replacing any earlier one). `color`
// adds ANSI colour sequences to every line.
void install_logger(std::shared_ptr<Sink> sink, Filter filter, bool color);
// Removes the logger: later events are dropped.
void uninstall_logger();

// Whether an event of this level and target would be written.
bool enabled(Level level, std::string_view target);
// Emits one event; dropped when filtered out or when no logger is installed.
void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});

inline void error(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  emit(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  emit(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  emit(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  emit(Level::Debug, target, message, fields);
}

}  // namespace orlisk::log
