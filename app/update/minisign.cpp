/*
 * Parses minisign key and signature texts into fixed-size fields and checks them with libsodium.
 * Both parsers split the text into lines, decode the base64 and test the exact length before
 * copying by offset, so the verifiers work on complete fields. verify_signature checks the file's
 * signature first and then calls verify_trusted_comment, which can also be used alone before the
 * file is there.
 */
#include "app/update/minisign.h"

#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

namespace orlisk {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // An upper bound, cut to the real length below: 56 characters reserve 45 bytes for the 42 of a
  // public key.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at a foreign character without failing. Comparing
  // `end` with the end of the text is what rejects trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// Splits on "\n", dropping a "\r" before it; a final line break adds no
// empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, so they last only as long as it does.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// Copies exactly N bytes, the size of the target, so the caller must have checked the source's
// length.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
  std::memcpy(out.data(), from, N);
}

// sodium_init returns 0 the first time, 1 when already done and -1 on failure, so repeated calls
// are fine.
bool init_sodium() { return sodium_init() >= 0; }

}  // namespace

Result<MinisignKey> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return fail("invalid public key");
  auto raw = from_base64(lines.front());
  // The size is tested before the bytes are read. The 42 bytes are 2 of algorithm, 8 of key id and
  // 32 of key, which puts the key at offset 10.
  if (!raw || raw->size() != 2 + 8 + 32 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail("invalid public key");
  }
  MinisignKey key;
  copy_into(key.key_id, raw->data() + 2);
  copy_into(key.key, raw->data() + 10);
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  // The line count comes first, as it guards the indexing after it.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("invalid signature file");
  }
  auto raw = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  if (!raw || raw->size() != 2 + 8 + 64 || !global || global->size() != 64 ||
      (*raw)[0] != 'E' || ((*raw)[1] != 'D' && (*raw)[1] != 'd')) {
    return fail("invalid signature file");
  }
  MinisignSignature sig;
  sig.prehashed = (*raw)[1] == 'D';
  copy_into(sig.key_id, raw->data() + 2);
  copy_into(sig.signature, raw->data() + 10);
  // Kept byte for byte after the prefix, because these bytes are part of what the global signature
  // covers.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(sig.global_signature, global->data());
  return sig;
}

Status verify_trusted_comment(const MinisignKey& key, const MinisignSignature& sig) {
  if (!init_sodium()) return fail("signature check unavailable");
  if (sig.key_id != key.key_id) return fail("signed with another key");
  // Rebuilds the signed message: the 64 signature bytes, then the comment, so a 20-byte comment
  // gives 84 bytes. This ties the comment to one file signature.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail("trusted comment signature does not match");
  }
  return {};
}

Status verify_signature(const MinisignKey& key, const MinisignSignature& sig,
                        std::string_view data) {
  if (!init_sodium()) return fail("signature check unavailable");
  if (sig.key_id != key.key_id) return fail("signed with another key");

  // Declared outside the branch because `message` may point into it until the check below. Its
  // size, 64 bytes, selects the 512-bit digest.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  const auto* message = reinterpret_cast<const unsigned char*>(data.data());
  unsigned long long message_len = data.size();
  if (sig.prehashed) {
    crypto_generichash(digest.data(), digest.size(), message, message_len, nullptr, 0);
    message = digest.data();
    message_len = digest.size();
  }
  if (crypto_sign_verify_detached(sig.signature.data(), message, message_len, key.key.data()) !=
      0) {
    return fail("signature does not match the file");
  }
  return verify_trusted_comment(key, sig);
}

}  // namespace orlisk
