// What the updater's tests build releases from: minisign key pairs made for
// the test, signatures by minisign itself (as a release is signed), release
// manifests of the program's own shape, and copies of the stand-in release
// program (tests/programs/update_test_package.cpp) carrying a version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/text_files.h"

namespace orlisk::test {

void write_file(const std::filesystem::path& p, std::string_view bytes);

bool have_minisign();

// A minisign key pair made for the test (no password).
struct KeyPair {
  std::filesystem::path pub, sec;
  std::string public_text() const { return read_file(pub); }
};
KeyPair make_keys(const std::filesystem::path& dir, const std::string& name);

// The trusted comment a release of `version` for `platform` is signed with.
std::string release_comment(const std::string& version,
                            const std::string& platform = "linux-x86_64");

// Signs `file` with minisign; returns the .minisig text.
std::string sign(const KeyPair& k, const std::filesystem::path& file, bool legacy,
                 const std::string& trusted);

std::string base64_of(const std::string& text);

std::string manifest_json(const std::string& version, const std::string& url, std::uint64_t size,
                          const std::string& minisig);

// The stand-in release program answering the probe with `version`; empty
// when it was not built.
std::string release_program(const std::string& version);

}  // namespace orlisk::test
