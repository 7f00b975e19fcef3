#include "support/gzip_bomb.h"

#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "support/http_server.h"

namespace orlisk::test {
namespace {

constexpr std::size_t kMiB = 1u << 20;

// Runs deflate over input with the given flush mode and returns its output.
std::string deflate_step(z_stream& z, std::string_view input, int flush) {
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  char buf[1 << 16];
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) std::abort();
    out.append(buf, sizeof buf - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in != 0);
  return out;
}

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A raw deflate stream (no zlib or gzip wrapping) at the best ratio.
z_stream raw_deflater() {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  return z;
}

// The fixed ten-byte gzip header: deflate, no flags, no time, unknown OS.
const std::string kGzipHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);

}  // namespace

std::string gzip(std::string_view bytes) {
  z_stream z = raw_deflater();
  std::string out = kGzipHeader + deflate_step(z, bytes, Z_FINISH);
  deflateEnd(&z);
  put_le32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
  put_le32(out, static_cast<std::uint32_t>(bytes.size()));
  return out;
}

GzipBomb::GzipBomb(std::uint64_t mebibytes) : mebibytes_(mebibytes), header_(kGzipHeader) {
  const std::string zeros(kMiB, '\0');
  // After a full flush the compressor forgets everything before it, so the
  // same mebibyte compresses to the same bytes every time.
  z_stream z = raw_deflater();
  segment_ = deflate_step(z, zeros, Z_FULL_FLUSH);
  tail_ = deflate_step(z, {}, Z_FINISH);
  deflateEnd(&z);
  const uLong one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kMiB);
  uLong crc = crc32(0, nullptr, 0);
  for (std::uint64_t i = 0; i < mebibytes_; ++i) crc = crc32_combine(crc, one, kMiB);
  put_le32(tail_, static_cast<std::uint32_t>(crc));
  put_le32(tail_, static_cast<std::uint32_t>(unpacked_size()));  // ISIZE is modulo 2^32
}

std::uint64_t GzipBomb::wire_size() const {
  return header_.size() + mebibytes_ * segment_.size() + tail_.size();
}

bool GzipBomb::answer(HttpConnection& c, int status, bool with_length) const {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                     std::string(http_reason_phrase(status)) + "\r\n";
  if (with_length) head += "Content-Length: " + std::to_string(wire_size()) + "\r\n";
  head += "Content-Type: application/json\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n";
  if (!c.write(head) || !c.write(header_)) return false;
  // Sixty-four segments per write keep the writes few without building much.
  std::string batch;
  for (int i = 0; i < 64; ++i) batch += segment_;
  std::uint64_t left = mebibytes_;
  while (left >= 64) {
    if (!c.write(batch)) return false;
    left -= 64;
  }
  for (; left > 0; --left) {
    if (!c.write(segment_)) return false;
  }
  return c.write(tail_);
}

}  // namespace orlisk::test
