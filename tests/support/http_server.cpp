/*
 * Serves HTTP on loopback sockets: an acceptor thread gives every connection a worker thread,
 * which parses one request, records it, runs the handler and closes the socket. Waiting for a
 * socket to become ready also watches the stop pipe, so closing that pipe's write end ends the
 * waits in the acceptor and the workers. Teardown relies on this order: signal the stop, join the
 * acceptor, join the workers, and only then close the descriptors they were polling.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

namespace orlisk::test {

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter since std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Reports errno, so it must be called straight after the failing system call, before anything else
// can overwrite it.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "TestHttpServer: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

}  // namespace

// An absent header and an empty one look the same to the caller. read_request() uses this: a
// missing Content-Length parses as 0.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return {};
}

std::string_view http_reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

// State the connections share with the server: the stop signal (a pipe whose
// write end closes at shutdown, so poll() on the read end wakes everyone).
struct HttpConnection::Shared {
  int stop_read = -1;
  int stop_write = -1;
};

namespace {

// Waits until fd is ready for `events` or the server stops. True when ready.
bool wait_ready(int fd, short events, int stop_fd, int timeout_ms = -1) {
  pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // The stop pipe is checked first, so a stop wins even when fd is ready too. Closing the write
    // end shows up as POLLHUP, which poll() reports without being asked, hence the test for any
    // event.
    if (fds[1].revents != 0) return false;
    // Errors and hangups on fd also count as ready; the recv() or send() that follows then reports
    // the failure.
    return fds[0].revents != 0;
  }
}

}  // namespace

bool HttpConnection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!wait_ready(fd_, POLLOUT, shared_->stop_read)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE would
    // end the whole test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // send() may take only part of the data: if it accepts 10 of 25 bytes, the loop goes on with
    // the last 15.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HttpConnection::respond(int status, std::string_view body,
                             const std::vector<std::string>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                     std::string(http_reason_phrase(status)) + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& h : headers) head += h + "\r\n";
  head += "\r\n";
  return write(head) && write(body);
}

bool HttpConnection::wait_for_stop(std::chrono::milliseconds limit) {
  pollfd fd{shared_->stop_read, POLLIN, 0};
  // The deadline is fixed once, so a poll() interrupted by a signal resumes with the time left and
  // not with the full limit.
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // poll() takes an int of milliseconds, so the count is capped before the cast to keep it from
    // overflowing.
    int n = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

struct TestHttpServer::Impl {
  HttpHandler handler;
  int listen_fd = -1;
  std::uint16_t port = 0;
  std::shared_ptr<HttpConnection::Shared> shared = std::make_shared<HttpConnection::Shared>();
  std::thread acceptor;

  mutable std::mutex mu;  // guards the two members below
  std::vector<HttpRequest> requests;
  std::vector<std::thread> workers;

  void accept_loop();
  void serve(int fd);
  // Reads one request; false when the peer closed early or sent garbage.
  bool read_request(int fd, HttpRequest& req);
};

namespace {

// Reads until `buf` holds at least `want` bytes. False on EOF, error or stop.
bool fill(int fd, int stop_fd, std::string& buf, std::size_t want) {
  char chunk[16384];
  // One recv() can deliver more than was asked for. The surplus stays in buf, and later steps look
  // there before reading the socket again.
  while (buf.size() < want) {
    if (!wait_ready(fd, POLLIN, stop_fd)) return false;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until `buf` contains `delim` starting at or after `from`; returns
// its position or npos.
std::size_t read_until(int fd, int stop_fd, std::string& buf, std::string_view delim,
                       std::size_t from) {
  for (;;) {
    // Each search starts again at from, not at the newly read bytes, so a delimiter split between
    // two reads is still found.
    auto pos = buf.find(delim, from);
    if (pos != std::string::npos) return pos;
    // Asking for one byte more than buf holds waits for new data of any length, up to one chunk.
    if (!fill(fd, stop_fd, buf, buf.size() + 1)) return std::string::npos;
  }
}

}  // namespace

bool TestHttpServer::Impl::read_request(int fd, HttpRequest& req) {
  const int stop_fd = shared->stop_read;
  std::string buf;
  auto head_end = read_until(fd, stop_fd, buf, "\r\n\r\n", 0);
  if (head_end == std::string::npos) return false;
  // head points into buf, so everything needed from it is copied into req before buf is changed
  // below.
  std::string_view head(buf.data(), head_end);
  auto line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  // The target lies between the first and the last space. In "GET /a HTTP/1.1" these are at 3 and
  // 6, which gives two characters from position 4. A line with a single space is rejected.
  auto sp1 = request_line.find(' ');
  auto sp2 = request_line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 <= sp1) return false;
  req.method = std::string(request_line.substr(0, sp1));
  req.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      req.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    pos = end + 2;
  }
  // Drops the head and its four-byte blank line, so body offsets start at 0. Body bytes that
  // arrived together with the head are kept.
  buf.erase(0, head_end + 4);

  // A client that sends this header may hold back its body until it sees the interim answer, so
  // reading the body first could leave both sides waiting.
  if (iequals(req.header("Expect"), "100-continue")) {
    HttpConnection conn(fd, shared);
    if (!conn.write("HTTP/1.1 100 Continue\r\n\r\n")) return false;
  }
  if (iequals(req.header("Transfer-Encoding"), "chunked")) {
    // at is the start of the current size line. For "5\r\nhello\r\n0\r\n\r\n" the first pass has
    // size_end 1, data_at 3 and size 5, so the next size line starts at 3 + 5 + 2 = 10.
    std::size_t at = 0;
    for (;;) {
      auto size_end = read_until(fd, stop_fd, buf, "\r\n", at);
      if (size_end == std::string::npos) return false;
      // Sizes are hexadecimal. Parsing stops at the first other character, so a chunk extension
      // after the number is ignored.
      std::size_t size = std::strtoull(buf.c_str() + at, nullptr, 16);
      std::size_t data_at = size_end + 2;
      // The extra two bytes are the line break after the data; for the final zero chunk they are
      // the closing blank line.
      if (!fill(fd, stop_fd, buf, data_at + size + 2)) return false;
      if (size == 0) break;  // trailers are not used by our peers
      req.body.append(buf, data_at, size);
      at = data_at + size + 2;
    }
  } else {
    std::size_t length = std::strtoull(req.header("Content-Length").c_str(), nullptr, 10);
    if (!fill(fd, stop_fd, buf, length)) return false;
    req.body = buf.substr(0, length);
  }
  return true;
}

void TestHttpServer::Impl::serve(int fd) {
  HttpRequest req;
  if (read_request(fd, req)) {
    {
      // The request is recorded before the handler runs, so a client that has its answer can rely
      // on finding the request in requests(). The lock ends before the handler starts, which lets
      // a stalling handler run without blocking other connections.
      std::lock_guard lock(mu);
      requests.push_back(req);
    }
    HttpConnection conn(fd, shared);
    handler(req, conn);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void TestHttpServer::Impl::accept_loop() {
  for (;;) {
    if (!wait_ready(listen_fd, POLLIN, shared->stop_read)) return;
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A client that gives up before being accepted must not end the loop; other errors do.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Covers the push into workers. The new thread may have to wait for this lock before it can
    // record its request.
    std::lock_guard lock(mu);
    workers.emplace_back([this, fd] { serve(fd); });
  }
}

TestHttpServer::TestHttpServer(HttpHandler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) die("pipe");
  impl_->shared->stop_read = pipe_fds[0];
  impl_->shared->stop_write = pipe_fds[1];

  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listen_fd < 0) die("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it chose.
  addr.sin_port = 0;
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("bind");
  if (::listen(impl_->listen_fd, 64) != 0) die("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    die("getsockname");
  }
  impl_->port = ntohs(addr.sin_port);
  // Started last, because the thread uses the handler, the pipe and the listening socket at once.
  // It captures the Impl itself, whose address stays the same for the server's lifetime.
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

TestHttpServer::~TestHttpServer() {
  ::close(impl_->shared->stop_write);  // wakes every poll() on stop_read
  // Once the acceptor has ended, no worker can be added, so the swap below collects all of them.
  impl_->acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(impl_->mu);
    // The threads are joined outside the lock because a worker may still need it to record its
    // request; joining while holding it would deadlock.
    workers.swap(impl_->workers);
  }
  for (auto& t : workers) t.join();
  ::close(impl_->listen_fd);
  ::close(impl_->shared->stop_read);
}

std::uint16_t TestHttpServer::port() const { return impl_->port; }

std::string TestHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

std::vector<HttpRequest> TestHttpServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

HttpHandler transcription_answer(std::string text) {
  // The JSON text is built once, with quotes and control characters escaped by the library, and
  // reused for every answer.
  return [body = nlohmann::json{{"text", std::move(text)}}.dump()](const HttpRequest& r,
                                                                  HttpConnection& c) {
    if (r.target.find("/audio/transcriptions") == std::string::npos) {
      c.respond(404, R"({"error":"not here"})", {"Content-Type: application/json"});
      return;
    }
    c.respond(200, body, {"Content-Type: application/json"});
  };
}

}  // namespace orlisk::test
