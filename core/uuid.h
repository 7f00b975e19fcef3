// UUID version 7 identifiers: 48 bits of Unix milliseconds, then random bits
// from the operating system's CSPRNG (libsodium), as lower-case hyphenated
// text of 36 characters. Thread rule: safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace orlisk {

// A new identifier for the current wall-clock time.
std::string new_uuid_v7();
// A new identifier for the given Unix milliseconds (for tests and clocks).
std::string new_uuid_v7_at(std::uint64_t unix_ms);

}  // namespace orlisk
