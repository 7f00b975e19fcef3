// Sets or unsets one environment variable for a scope and restores the old
// value afterwards. Tests only: the environment is process-wide.
#pragma once

#include <optional>
#include <string>

namespace orlisk::test {

class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace orlisk::test
