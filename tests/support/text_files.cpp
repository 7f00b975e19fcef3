/*
 * Reads whole files into strings and counts matches in text, for tests that check logs or output.
 */
#include "support/text_files.h"

#include <fstream>
#include <iterator>

namespace orlisk::test {

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_logs(const std::filesystem::path& logs) {
  std::string all;
  std::error_code ec;
  if (!std::filesystem::exists(logs, ec)) return all;
  for (const auto& e : std::filesystem::directory_iterator(logs, ec)) all += read_file(e.path());
  return all;
}

std::size_t count_of(std::string_view text, std::string_view needle, std::size_t from) {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
  for (auto at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace orlisk::test
