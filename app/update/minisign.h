// Minisign signatures, checked with libsodium's Ed25519.
//
// A public-key file is one comment line and one base64 line holding the
// algorithm "Ed", an 8-byte key id and the 32-byte key. A signature file
// (".minisig") is four lines:
//
//   untrusted comment: <anything>
//   base64("ED" or "Ed", key id, 64-byte signature of the file)
//   trusted comment: <text>
//   base64(64-byte signature of the file's signature followed by <text>)
//
// "ED" signs the BLAKE2b-512 digest of the file (what minisign writes by
// default), "Ed" the file's bytes themselves. Both signatures must verify
// under the key, so the trusted comment cannot be swapped either.
//
//   auto key = parse_public_key(key_file_text);
//   auto sig = parse_signature(minisig_text);
//   Status ok = verify_signature(*key, *sig, file_bytes);
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public-key file's text, or its bare base64 line. Fails on any
// other shape ("invalid public key").
Result<MinisignKey> parse_public_key(std::string_view text);

// Reads a ".minisig" file's text. Fails on any other shape ("invalid
// signature file").
Result<MinisignSignature> parse_signature(std::string_view text);

// Checks both signatures of `sig` over `data` under `key`. Fails with a
// text that says which check failed; never succeeds on a partial match.
Status verify_signature(const MinisignKey& key, const MinisignSignature& sig,
                        std::string_view data);

// Checks only that `sig` (its key id and its global signature) vouches for
// its trusted comment under `key`, so the comment can be read before the
// file is fetched. verify_signature makes this check too.
Status verify_trusted_comment(const MinisignKey& key, const MinisignSignature& sig);

}  // namespace orlisk
