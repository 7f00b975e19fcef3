/*
 * Random bytes are drawn first, then a timestamp, version and variant are written over them before
 * hex output.
 */
#include "core/uuid.h"

#include <sodium.h>

#include <array>
#include <chrono>

namespace orlisk {

std::string new_uuid_v7_at(std::uint64_t unix_ms) {
  // The static runs sodium_init once, even when first calls race.
  static const bool sodium_ready = sodium_init() >= 0;
  (void)sodium_ready;
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Most significant byte first, so text sorts by millisecond; bits above 48 are dropped.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(unix_ms >> (8 * (5 - i)));
  // Keeps the low four random bits: 0xAB becomes 0x7B.
  b[6] = static_cast<unsigned char>(0x70 | (b[6] & 0x0F));  // version 7
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3F));  // RFC 4122 variant
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

std::string new_uuid_v7() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // A clock before 1970 gives a negative count, which the cast would wrap to a huge value.
  return new_uuid_v7_at(static_cast<std::uint64_t>(ms < 0 ? 0 : ms));
}

}  // namespace orlisk
