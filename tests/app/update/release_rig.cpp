/*
 * Builds the signed releases that the updater's tests serve or check, using the real `minisign`
 * command for keys and signatures. A test makes a key pair, writes a package file, signs it with a
 * trusted comment, and puts the resulting signature text into a JSON manifest. Programs with a
 * chosen version come from one prebuilt binary whose version field is overwritten in memory. A
 * failed key or signing command is recorded as a test failure, but the helper still returns, so
 * the caller goes on with whatever is there.
 */
#include "release_rig.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/command.h"

namespace orlisk::test {

namespace fs = std::filesystem;

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool have_minisign() { return have_program("minisign"); }

KeyPair make_keys(const fs::path& dir, const std::string& name) {
  KeyPair k{dir / (name + ".pub"), dir / (name + ".key")};
  // `-W` makes a key without a password, so that nothing waits for input, and `-f` lets an
  // existing pair of the same name be overwritten.
  auto out = run_command("minisign -G -W -f -p " + shell_quote(k.pub.string()) + " -s " +
                         shell_quote(k.sec.string()) + " >/dev/null");
  EXPECT_TRUE(out.has_value()) << "minisign -G failed";
  return k;
}

std::string release_comment(const std::string& version, const std::string& platform) {
  return "timestamp:1 file:orlisk platform:" + platform + " version:" + version;
}

std::string sign(const KeyPair& k, const fs::path& file, bool legacy, const std::string& trusted) {
  fs::path sig = file.string() + ".minisig";
  auto out = run_command("minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                         shell_quote(k.sec.string()) + " -m " + shell_quote(file.string()) +
                         " -x " + shell_quote(sig.string()) + " -t " + shell_quote(trusted) +
                         " >/dev/null");
  EXPECT_TRUE(out.has_value()) << "minisign -S failed";
  return read_file(sig);
}

std::string base64_of(const std::string& text) {
  // `printf %s` adds no newline that would become part of the encoded text, and `-w0` keeps the
  // result on one line. A failed command gives an empty string.
  auto out = run_command("printf %s " + shell_quote(text) + " | base64 -w0");
  return out.value_or("");
}

namespace {

// Escapes only quotes, backslashes and line breaks. That is enough for the texts used here; other
// control characters would pass through and make invalid JSON.
std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

}  // namespace

std::string manifest_json(const std::string& version, const std::string& url, std::uint64_t size,
                          const std::string& minisig) {
  return "{\"version\": " + json_string(version) +
         ", \"published\": \"2026-12-01T09:30:00Z\", \"changes\": \"Faster.\", "
         "\"downloads\": {\"linux-x86_64\": {\"url\": " + json_string(url) +
         ", \"size\": " + std::to_string(size) + ", \"minisig\": " + json_string(minisig) + "}}}";
}

std::string release_program(const std::string& version) {
  // The binary is read once per test process; each call then patches its own copy.
  static const std::string built = read_file(ORLISK_BINARY_DIR "/update_test_package");
  constexpr std::string_view kMarker = "ORLISK-TEST-VERSION:";
  std::size_t at = built.find(kMarker);
  if (at == std::string::npos) return {};
  std::string bytes = built;
  at += kMarker.size();
  // The field holds 48 bytes from the marker on, NUL-padded.
  std::string field = version;
  // The marker takes 20 of the 48 bytes, which leaves 28 for the version: "0.7.27" is followed by
  // 22 NULs. Filling the whole field overwrites an older value completely and keeps the file
  // length, so no offset in the program moves. A version longer than 28 characters would be cut.
  field.resize(48 - kMarker.size(), '\0');
  bytes.replace(at, field.size(), field);
  return bytes;
}

}  // namespace orlisk::test
