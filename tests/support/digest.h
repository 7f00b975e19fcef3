// SHA-256 of bytes in memory, for tests that make model catalogues.
#pragma once

#include <string>
#include <string_view>

namespace orlisk::test {

// 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace orlisk::test
