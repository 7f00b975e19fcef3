/*
 * Loads a whole WAV file into memory and walks its chunks until it reaches the samples. The format
 * chunk has to come before `data`, since it decides whether the samples can be accepted; a file
 * that ends without a `data` chunk gives no result.
 */
#include "support/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace orlisk::test {

namespace {

// Going through unsigned char keeps bytes from 0x80 up from sign-extending over the higher ones:
// 44 AC 00 00 gives 44100.
std::uint32_t le32(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

std::uint16_t le16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                    static_cast<unsigned char>(p[1]) << 8);
}

}  // namespace

std::optional<WavPcm16> read_wav_pcm16(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  WavPcm16 wav;
  bool have_format = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    std::string id = bytes.substr(pos, 4);
    std::size_t size = le32(bytes.data() + pos + 4);
    std::size_t body = pos + 8;
    // A size that runs past the end of the file is cut to the bytes present, so a truncated
    // recording still yields samples.
    if (body + size > bytes.size()) size = bytes.size() - body;
    if (id == "fmt ") {
      if (size < 16) return std::nullopt;
      const char* f = bytes.data() + body;
      if (le16(f) != 1 || le16(f + 14) != 16) return std::nullopt;  // PCM, 16 bits
      wav.channels = le16(f + 2);
      wav.sample_rate = le32(f + 4);
      have_format = true;
    } else if (id == "data") {
      if (!have_format) return std::nullopt;
      // An odd last byte is dropped: 5 bytes make 2 samples.
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 2);
      return wav;
    }
    // A 5-byte body at 20 puts the next header at 26.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return std::nullopt;
}

}  // namespace orlisk::test
