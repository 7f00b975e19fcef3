/*
 * Decides where log lines go and brings GLib messages and escaped exceptions into the same log.
 * init_logging installs a logger over the daily file or, if that cannot be opened, over standard
 * error. GLib messages reach it through two callbacks that share one mapping of levels. An
 * exception that ends in std::terminate is made into a Failure and reported, so that the failure
 * hook can write its PANIC line before the process aborts.
 */
#include "app/program/logging.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>

#include "app/log/daily_file.h"
#include "app/log/log.h"
#include "app/log/log_filter.h"
#include "app/log/log_format.h"
#include "app/platform/threads.h"

namespace orlisk {
namespace {

class StderrSink : public log::Sink {
 public:
  void write_line(std::string_view line) override {
    // One write per line keeps lines whole between threads.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
};

log::Level glib_level(GLogLevelFlags flags) {
  // The flags are a bit mask that can carry more than the level, so bits are tested rather than
  // compared, the most severe first.
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return log::Level::Error;
  if (flags & G_LOG_LEVEL_WARNING) return log::Level::Warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return log::Level::Info;
  return log::Level::Debug;
}

GLogWriterOutput glib_writer(GLogLevelFlags flags, const GLogField* fields, gsize n_fields,
                             gpointer) {
  // This target stays when the message brings no GLIB_DOMAIN field.
  std::string_view domain = "glib";
  std::string_view message;
  for (gsize i = 0; i < n_fields; ++i) {
    std::string_view key = fields[i].key;
    if (fields[i].length != -1 && key != "GLIB_DOMAIN" && key != "MESSAGE") continue;
    const char* value = static_cast<const char*>(fields[i].value);
    if (value == nullptr) continue;
    if (key == "GLIB_DOMAIN") domain = value;
    if (key == "MESSAGE") message = value;
  }
  log::emit(glib_level(flags), domain, message);
  return G_LOG_WRITER_HANDLED;
}

void glib_handler(const gchar* domain, GLogLevelFlags flags, const gchar* message, gpointer) {
  // GLib passes a null domain for messages logged without one.
  log::emit(glib_level(flags), domain ? domain : "glib", message ? message : "");
}

}  // namespace

LoggingSetup init_logging(const std::filesystem::path& data_dir) {
  LoggingSetup out;
  std::filesystem::path logs = data_dir / "logs";
  std::error_code ec;
  std::filesystem::create_directories(logs, ec);  // a failure shows when the file opens
  bool color = !log::no_color_set(std::getenv("NO_COLOR"));
  log::Filter filter = log::Filter::from_env_value(std::getenv("ORLISK_LOG"));
  auto sink = log::DailyFileSink::open(logs);
  if (sink) {
    out.to_file = true;
    out.file = (*sink)->current_path();
    log::install_logger(*sink, filter, color);
    // Runs after the logger is installed, so that the count can be logged.
    const int removed = log::remove_old_daily_files(logs, std::chrono::system_clock::now());
    if (removed > 0) {
      log::info(kLogTarget, "old log files removed",
                {log::num("count", removed), log::num("keep_days", log::kKeepDays)});
    }
  } else {
    out.fallback_reason = sink.error().chain();
    log::install_logger(std::make_shared<StderrSink>(), filter, color);
    log::warn(kLogTarget, "log file unavailable, logging to standard error",
              {log::display("error", out.fallback_reason)});
  }
  return out;
}

void route_glib_logs() {
  // Structured messages go to the writer and plain g_log ones to the default handler, so both are
  // set. GLib allows the writer to be set once per process; do not call this again.
  g_log_set_writer_func(&glib_writer, nullptr, nullptr);
  g_log_set_default_handler(&glib_handler, nullptr);
}

namespace {

std::terminate_handler g_previous_terminate = nullptr;

// An exception that escaped code outside our guarded threads and callbacks
// still leaves its PANIC line before the process aborts.
[[noreturn]] void log_terminate() {
  Failure f{"<unknown>", current_thread_name(), "<non-string panic>"};
  // terminate can also run with no exception in flight, for example when a joinable std::thread is
  // destroyed; the placeholder message then stays.
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Throwing it again is how its type, and with it the text of what(), is reached.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      f.message = ex.what();
    } catch (...) {
    }
  }
  report_failure(f);
  if (g_previous_terminate) g_previous_terminate();
  // Reached when there was no earlier handler or it returned; this function must not return.
  std::abort();
}

}  // namespace

// Must run only once: a second call would store log_terminate as its own predecessor, and it would
// then call itself without end. The hook holds its predecessor through a shared cell because
// set_failure_hook returns that one only after the lambda has been made.
void install_panic_logging() {
  g_previous_terminate = std::set_terminate(&log_terminate);
  // The previous hook is kept and runs after ours.
  auto previous = std::make_shared<FailureHook>();
  *previous = set_failure_hook([previous](const Failure& f) {
    log::error(kLogTarget, "PANIC",
               {log::display("location", f.location), log::display("thread", f.thread),
                log::display("panic", f.message)});
    if (*previous) (*previous)(f);
  });
}

}  // namespace orlisk
