// The shipped program holds no test hook. Hooks in app/**/*_test_hooks.cpp
// are in a library only the test programs link; the test_ functions that sit
// beside what they reach into, and whatever else only tests call, are left
// out by the program's link (--gc-sections keeps only what main reaches).
// Read from the program's own symbol table, as nm prints it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"

namespace orlisk {
namespace {

TEST(ShippedProgram, HoldsNoTestHook) {
  const std::filesystem::path program = std::filesystem::path(ORLISK_BINARY_DIR) / "orlisk";
  ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
  const std::optional<std::string> symbols =
      test::run_command("nm -C --defined-only " + test::shell_quote(program.string()));
  ASSERT_TRUE(symbols) << "nm could not read " << program;
  // A function of ours named test_..., a member (orlisk::X::test_y) or free.
  static const std::regex hook(R"(\borlisk::(\w+::)*test_\w*)");
  std::vector<std::string> found;
  std::istringstream lines(*symbols);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, hook)) found.push_back(line);
  }
  ASSERT_GT(symbols->size(), 1000u) << "nm printed no symbols: is the program stripped?";
  std::string shown;
  for (const std::string& line : found) shown += "\n  " + line;
  EXPECT_TRUE(found.empty()) << "the shipped program holds test hooks:" << shown;
}

}  // namespace
}  // namespace orlisk
