// A gzip body that unpacks to far more than it weighs, for tests of HTTP
// clients that must not keep whatever a server sends: by default 4 GiB of
// zero bytes in about 4 MB. The body is one valid gzip member (header,
// deflate blocks, CRC-32 and length) made of one compressed mebibyte
// repeated, so it is never built whole and costs nothing until sent.
//
//   test::GzipBomb bomb;                        // 4 GiB unpacked
//   server handler: bomb.answer(c, 200, true);  // with Content-Length
//
// Thread rule: immutable after construction; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlisk::test {

class HttpConnection;

// The gzip-compressed form of bytes (one member), for small answers.
std::string gzip(std::string_view bytes);

class GzipBomb {
 public:
  // `mebibytes` of zero bytes once unpacked.
  explicit GzipBomb(std::uint64_t mebibytes = 4096);

  // The body's size on the wire.
  std::uint64_t wire_size() const;
  // The size it unpacks to.
  std::uint64_t unpacked_size() const { return mebibytes_ << 20; }

  // Answers with the body ("Content-Encoding: gzip", "Connection: close"),
  // announcing its wire size when with_length, else ending it by closing.
  // Stops as soon as the peer goes away. True when all of it was sent.
  bool answer(HttpConnection& c, int status, bool with_length) const;

 private:
  std::uint64_t mebibytes_;
  std::string header_;   // the gzip header
  std::string segment_;  // one mebibyte of zeros, compressed and fully flushed
  std::string tail_;     // the final empty block, CRC-32 and length
};

}  // namespace orlisk::test
