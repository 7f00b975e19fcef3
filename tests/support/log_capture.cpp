/*
 * Puts a sink that appends each log line to a vector in place as the process's logger, and hands
 * tests copies of that vector.
 */
#include "support/log_capture.h"

#include "app/log/log_filter.h"

namespace orlisk::test {

struct LogCapture::Sink : log::Sink {
  void write_line(std::string_view line) override {
    std::lock_guard lock(mu);
    lines.emplace_back(line);
  }
  mutable std::mutex mu;
  std::vector<std::string> lines;
};

LogCapture::LogCapture(std::string_view filter) : sink_(std::make_shared<Sink>()) {
  auto f = log::Filter::parse(filter);
  // A filter that does not parse falls back to a default-built one.
  log::install_logger(sink_, f ? *f : log::Filter(), false);
}

LogCapture::~LogCapture() { log::uninstall_logger(); }

std::vector<std::string> LogCapture::lines() const {
  // Other threads may be logging meanwhile, hence the lock and the copy.
  std::lock_guard lock(sink_->mu);
  return sink_->lines;
}

std::vector<std::string> LogCapture::matching(std::string_view needle) const {
  std::vector<std::string> out;
  for (auto& l : lines()) {
    if (l.find(needle) != std::string::npos) out.push_back(l);
  }
  return out;
}

}  // namespace orlisk::test
