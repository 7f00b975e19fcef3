// A tiny HTTP/1.1 server on 127.0.0.1 for tests: real sockets, one thread
// per connection, one request per connection (every answer closes it).
//
// The handler sees the parsed request and writes the answer itself, either
// whole through respond() or byte by byte through write() for misbehaving
// peers (no length, more bytes than announced, a stall):
//
//   TestHttpServer server([](const HttpRequest& req, HttpConnection& c) {
//     if (req.target == "/model.bin") c.respond(200, "payload");
//     else c.respond(404, "nope");
//   });
//   fetch(server.url("/model.bin"));
//   EXPECT_EQ(server.requests().size(), 1u);
//
// A stalling handler calls wait_for_stop(), which returns when the server is
// destroyed. Request bodies may come with Content-Length or chunked; an
// "Expect: 100-continue" is answered before the body is read.
//
// Thread rule: construct and destroy on one thread; port(), url() and
// requests() may be called from any thread. The handler runs on the
// connection's own thread; the destructor stops accepting, wakes every
// connection and joins all threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlisk::test {

struct HttpRequest {
  std::string method;  // "GET"
  std::string target;  // "/path?query"
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;    // de-chunked

  // The first header of that name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

class HttpConnection {
 public:
  // Writes raw bytes; false once the peer is gone or the server stops.
  bool write(std::string_view bytes);
  // A complete answer with Content-Length and "Connection: close". `headers`
  // are extra lines without the line break, e.g. "Content-Type: text/plain".
  bool respond(int status, std::string_view body,
               const std::vector<std::string>& headers = {});
  // Blocks until the server shuts down, or the time passes. True when the
  // server is shutting down.
  bool wait_for_stop(std::chrono::milliseconds limit = std::chrono::hours(1));

  struct Shared;
  HttpConnection(int fd, std::shared_ptr<Shared> shared) : fd_(fd), shared_(std::move(shared)) {}

 private:
  int fd_;
  std::shared_ptr<Shared> shared_;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

class TestHttpServer {
 public:
  // Listens on 127.0.0.1 at a free port; aborts the test process when it
  // cannot (a test without its peer is meaningless).
  explicit TestHttpServer(HttpHandler handler);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(std::string_view path) const;
  // Copies of every request received so far, in arrival order.
  std::vector<HttpRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The standard reason phrase of a status code ("Not Found"), or "".
std::string_view http_reason_phrase(int status);

// A stand-in for the cloud's transcription service: every request to a
// path with "/audio/transcriptions" is answered {"text": text} as JSON, any
// other with 404.
HttpHandler transcription_answer(std::string text);

}  // namespace orlisk::test
