// The level filter of the log: comma-separated directives, each either a
// level ("debug") or target=level ("orlisk_lib::dictation=trace"). A target
// directive applies to that target and every target below it
// ("orlisk_lib" covers "orlisk_lib::stt::router"); the longest matching
// target wins, then the bare level, then "info". Levels: trace, debug,
// info, warn, error, off (any letter case).
// Thread rule: a plain value, immutable after parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/log/log.h"

namespace orlisk::log {

class Filter {
 public:
  // The "info" filter for every target.
  Filter() = default;
  // Parses a directive list; nothing when any directive does not parse.
  static std::optional<Filter> parse(std::string_view directives);
  // The filter of the logging variable's value: "info" when it is absent,
  // empty or invalid.
  static Filter from_env_value(const char* value);

  bool allows(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;  // empty: every target
    int max_level;       // -1 = off, else the most verbose Level allowed
  };
  std::vector<Directive> directives_;
};

}  // namespace orlisk::log
