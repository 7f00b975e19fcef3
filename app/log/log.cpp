/*
 * Keeps the one installed logger and sends events through it. emit takes a snapshot with
 * current(), asks its filter, then formats the line and hands it to the sink, all outside the
 * lock. Field helpers render values to text before emit is called, so they cost the same for
 * dropped events.
 */
#include "app/log/log.h"

#include <charconv>
#include <chrono>
#include <mutex>

#include "app/log/log_filter.h"
#include "app/log/log_format.h"

namespace orlisk::log {
namespace {

struct Logger {
  std::shared_ptr<Sink> sink;
  Filter filter;
  bool color = false;
};

// Process-wide cell: the installed logger. Readers copy the shared pointer
// under the lock and write outside it. Never destroyed: detached workers may
// still log while the process exits and its static destructors run.
std::mutex& g_mu = *new std::mutex;
// Null until install_logger runs and again after uninstall_logger; enabled and emit both test for
// that.
std::shared_ptr<const Logger>& g_logger = *new std::shared_ptr<const Logger>;

// The returned copy keeps the logger and its sink alive even if another thread replaces them
// during a write.
std::shared_ptr<const Logger> current() {
  std::lock_guard lock(g_mu);
  return g_logger;
}

}  // namespace

Field text(std::string_view name, std::string_view value) { return {name, quote_text(value)}; }
Field display(std::string_view name, std::string_view value) {
  return {name, escape_controls(value)};
}
Field flag(std::string_view name, bool value) { return {name, value ? "true" : "false"}; }

namespace {

template <class F>
std::string shortest_text(F v) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string format_float(double v) { return shortest_text(v); }
std::string format_float(float v) { return shortest_text(v); }

void install_logger(std::shared_ptr<Sink> sink, Filter filter, bool color) {
  auto logger = std::make_shared<Logger>(Logger{std::move(sink), std::move(filter), color});
  std::lock_guard lock(g_mu);
  g_logger = std::move(logger);
}

void uninstall_logger() {
  std::lock_guard lock(g_mu);
  g_logger.reset();
}

bool enabled(Level level, std::string_view target) {
  auto logger = current();
  return logger && logger->filter.allows(level, target);
}

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
  auto logger = current();
  // Filtering first spares dropped events the clock reading and the formatting.
  if (!logger || !logger->filter.allows(level, target)) return;
  auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now());
  logger->sink->write_line(format_line(now, level, target, message, fields, logger->color));
}

}  // namespace orlisk::log
