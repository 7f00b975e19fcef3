// Captures log lines in memory while alive: installs itself as the
// process-wide logger (plain lines, the given filter) and uninstalls on
// destruction.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/log/log.h"

namespace orlisk::test {

class LogCapture {
 public:
  explicit LogCapture(std::string_view filter = "trace");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // Lines that contain `needle`.
  std::vector<std::string> matching(std::string_view needle) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace orlisk::test
