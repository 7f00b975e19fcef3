#include "support/text_files.h"

#include <fstream>
#include <iterator>

namespace orlisk::test {

std::string read_file(const std::filesystem::path& path) {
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

}  // namespace orlisk::test
