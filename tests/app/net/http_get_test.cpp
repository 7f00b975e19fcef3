// The GET client's cap on every answer, against a loopback server.
#include "app/net/http_get.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/gzip_bomb.h"
#include "support/http_server.h"

namespace orlisk {
namespace {

// One chunk of HTTP/1.1 chunked coding: the size in hexadecimal, CRLF, the bytes, CRLF. A block of
// 16384 bytes therefore starts with "4000". Empty input would give "0\r\n\r\n", which ends the
// body, so it must not be passed in mid-stream.
std::string chunk(std::string_view bytes) {
  std::ostringstream out;
  out << std::hex << bytes.size() << "\r\n" << bytes << "\r\n";
  return out.str();
}

struct Seen {
  int heads = 0;
  std::uint64_t announced = 0;
  std::string body;
};

// Both handlers accept whatever they get, so a failed Status comes from the client and not from
// here. They hold references to `seen`, which has to outlive the call.
Status get(const std::string& url, std::uint64_t cap, Seen& seen) {
  net::HttpGetHandlers h;
  h.on_head = [&](long, std::uint64_t announced) -> Status {
    ++seen.heads;
    seen.announced = announced;
    return {};
  };
  h.on_body = [&](std::string_view bytes) -> Status {
    // Copied piece by piece, as the view is not kept beyond the handler.
    seen.body.append(bytes);
    return {};
  };
  net::HttpGetOptions options;
  options.max_body = cap;
  return net::http_get(url, options, h);
}

TEST(HttpGet, EveryAnswerStopsAtItsCap) {
  const std::string body(100'000, 'b');
  test::TestHttpServer server([&](const test::HttpRequest& req, test::HttpConnection& c) {
    if (req.target == "/whole") {
      c.respond(200, body);
    } else if (req.target == "/endless") {
      if (!c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
      const std::string block(16'384, 'e');
      // Nothing but a failed write ends this loop, so the handler returns when the client hangs up
      // at its cap.
      while (c.write(chunk(block))) {
      }
    }
  });
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t cap;
    bool ok;
    int heads;
  } cases[] = {
      {"exactly the cap", "/whole", body.size(), true, 1},
      {"announced over the cap", "/whole", body.size() - 1, false, 1},
      {"endless body", "/endless", 50'000, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    Status st = get(server.url(c.path), c.cap, seen);
    EXPECT_EQ(seen.heads, c.heads);
    // An upper bound, not an equality: the endless row announces no length, so some bytes may
    // arrive before the cap of 50000 is hit.
    EXPECT_LE(seen.body.size(), c.cap) << "bytes past the cap were handed over";
    if (c.ok) {
      ASSERT_TRUE(st) << st.error().message;
      EXPECT_EQ(seen.body, body);
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().kind, net::kHttpTooLarge);
      EXPECT_EQ(st.error().message,
                "answer is over the limit of " + std::to_string(c.cap) + " bytes");
    }
  }
}

// A gzip bomb (4 GiB of zeros in some 4 MB) is never unpacked: it arrives
// as the bytes that travelled, and the cap holds for those. The request
// asks for no encoding at all.
TEST(HttpGet, GzipBombIsHandedOverAsSentNeverUnpacked) {
  test::GzipBomb bomb;
  test::TestHttpServer server([&](const test::HttpRequest&, test::HttpConnection& c) {
    bomb.answer(c, 200, /*with_length=*/true);
  });
  struct Case {
    const char* name;
    std::uint64_t cap;
    bool ok;
  } cases[] = {
      {"cap above the bytes sent", bomb.wire_size(), true},
      {"cap below them", 64 << 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::HttpGetHandlers h;
    std::uint64_t got = 0;
    bool all_zero = true;
    h.on_head = [](long, std::uint64_t) -> Status { return {}; };
    h.on_body = [&](std::string_view bytes) -> Status {
      got += bytes.size();
      // Turns false at the first piece with a non-zero byte. Gzip data starts with the bytes 1f
      // 8b, so the packed body cannot pass as all zeros, while the unpacked one would.
      all_zero = all_zero && bytes.find_first_not_of('\0') == std::string_view::npos;
      return {};
    };
    net::HttpGetOptions options;
    options.max_body = c.cap;
    Status st = net::http_get(server.url("/bomb"), options, h);
    // The message is read on failure alone, because a successful Status holds no error.
    EXPECT_EQ(st.has_value(), c.ok) << (st ? "" : st.error().message);
    if (c.ok) {
      EXPECT_EQ(got, bomb.wire_size());
      EXPECT_FALSE(all_zero) << "the body was unpacked";
    } else {
      EXPECT_EQ(st.error().kind, net::kHttpTooLarge);
      // The cap here is 64 << 10 = 65536 bytes, and the response carries its length, so the
      // refusal has to come before the first body piece.
      EXPECT_EQ(got, 0u) << "the announced length alone refuses it";
    }
  }
  for (const auto& r : server.requests()) EXPECT_EQ(r.header("Accept-Encoding"), "");
}

}  // namespace
}  // namespace orlisk
