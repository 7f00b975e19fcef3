// Reading files whole, for tests that look at what the program wrote: a
// file, and the log of a data folder.
//
//   EXPECT_NE(test::read_logs(appdata / "Orlisk" / "logs").find("text injected"), npos);
//
// Thread rule: plain functions; any thread.
#pragma once

#include <filesystem>
#include <string>

namespace orlisk::test {

// The bytes of the file at `path` ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);

// Every file of the log folder `logs` (the program's daily files) one after
// the other; "" when the folder is not there.
std::string read_logs(const std::filesystem::path& logs);

}  // namespace orlisk::test
