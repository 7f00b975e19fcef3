/*
 * Hashes bytes with libsodium and returns the digest as hex text.
 */
#include "support/digest.h"

#include <sodium.h>

namespace orlisk::test {

std::string sha256_hex(std::string_view bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two digits a byte plus the terminating zero: 32 bytes need 65 characters.
  char hex[sizeof d * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  return hex;
}

}  // namespace orlisk::test
