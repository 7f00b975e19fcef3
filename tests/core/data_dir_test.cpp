#include "core/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orlisk {
namespace {

// Sets or unsets one environment variable and restores it at scope end.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, LookupOrder) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  struct Case {
    const char* name;
    std::optional<std::string> appdata, xdg, home;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"appdata wins", "/a/roaming", "/x", "/h", "/a/roaming/Orlisk"},
      {"relative appdata ignored", "roaming", "/x", "/h", "/x/Orlisk"},
      {"empty appdata ignored", "", std::nullopt, "/h", "/h/.local/share/Orlisk"},
      {"xdg data home", std::nullopt, "/x/data", "/h", "/x/data/Orlisk"},
      {"relative xdg ignored", std::nullopt, "data", "/h", "/h/.local/share/Orlisk"},
      {"home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Orlisk"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, cwd / ".orlisk-data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar appdata("APPDATA", c.appdata), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(data_dir(), c.expected);
  }
}

}  // namespace
}  // namespace orlisk
