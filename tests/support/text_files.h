// Reading files whole, for tests that look at what the program wrote: a
// file, and the log of a data folder.
//
//   EXPECT_NE(test::read_logs(appdata / "Orlisk" / "logs").find("text injected"), npos);
//
// Thread rule: plain functions; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlisk::test {

// The bytes of the file at `path` ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);

// Every file of the log folder `logs` (the program's daily files) one after
// the other; "" when the folder is not there.
std::string read_logs(const std::filesystem::path& logs);

// How many times `needle` stands in `text` from byte `from` on, overlaps
// counted ("keyboard hook installed" in a log).
std::size_t count_of(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace orlisk::test
