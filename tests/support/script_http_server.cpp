/*
 * Takes one connection at a time on a background thread: run() waits in poll, accepts, and hands
 * the socket to serve(), which reads one request, records it and sends the next scripted reply.
 * Tests share script_ and requests_ with that thread under mu_. The destructor ends the thread
 * through stop_ and a byte in the wake_ pipe. parse_multipart works separately, on a request
 * already recorded.
 */
#include "support/script_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace orlisk::test {
namespace {

// tolower is undefined for negative values other than EOF, so each char goes in as unsigned char;
// bytes above 127 would otherwise arrive negative where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// send may take only part of the data, so the rest is sent again until none is left. MSG_NOSIGNAL
// turns a client that has hung up into a false return instead of a SIGPIPE that could kill the
// test.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

}  // namespace

// Compares exactly: serve() stored the names in lower case, so a name with capitals finds nothing.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k == name) return v;
  }
  return {};
}

ScriptHttpServer::ScriptHttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Started last, since run() uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { run(); });
}

ScriptHttpServer::~ScriptHttpServer() {
  // Set before the pipe write, which wakes run() from its unlimited poll; the descriptors close
  // only after the join, when the thread no longer uses them.
  stop_ = true;
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string ScriptHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void ScriptHttpServer::push(ScriptedReply reply) {
  std::lock_guard lock(mu_);
  script_.push_back(std::move(reply));
}

std::vector<RecordedRequest> ScriptHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void ScriptHttpServer::run() {
  while (!stop_) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void ScriptHttpServer::serve(int fd) {
  std::string in;
  char buf[65536];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(buf, static_cast<std::size_t>(n));
    header_end = in.find("\r\n\r\n");
  }
  RecordedRequest req;
  std::string_view head(in.data(), header_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  std::size_t sp1 = first.find(' ');
  std::size_t sp2 = first.find(' ', sp1 + 1);
  req.method = std::string(first.substr(0, sp1));
  req.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t e = head.find("\r\n", pos);
    if (e == std::string_view::npos) e = head.size();
    std::string_view line = head.substr(pos, e - pos);
    // Splits at the first colon only, so "Host: localhost:8080" keeps its port in the value.
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      req.headers.emplace_back(lower(std::string(line.substr(0, colon))), trim(line.substr(colon + 1)));
    }
    pos = e + 2;
  }
  // A client that sent this header may hold its body back until the interim answer comes; without
  // it the body loop below could stall.
  if (lower(req.header("expect")) == "100-continue") send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  std::size_t want = 0;
  if (std::string cl = req.header("content-length"); !cl.empty()) want = std::stoull(cl);
  // Body bytes that came with the headers count first: with a Content-Length of 10 and 4 bytes
  // already here, the loop waits for 6 more.
  req.body = in.substr(header_end + 4);
  while (req.body.size() < want) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  ScriptedReply reply{500, "no scripted reply", "text/plain", false};
  {
    std::lock_guard lock(mu_);
    // Recorded before the answer goes out, so a client that has its reply finds its request in
    // requests().
    requests_.push_back(std::move(req));
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    }
  }
  if (reply.drop) return;
  std::string extra;
  for (const auto& [k, v] : reply.headers) extra += "\r\n" + k + ": " + v;
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + extra +
                    "\r\nContent-Type: " + reply.content_type +
                    "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + reply.body;
  send_all(fd, out);
  ::shutdown(fd, SHUT_WR);
}

std::vector<FormPart> parse_multipart(const RecordedRequest& request) {
  std::vector<FormPart> parts;
  std::string ct = request.header("content-type");
  std::size_t b = ct.find("boundary=");
  if (ct.rfind("multipart/form-data", 0) != 0 || b == std::string::npos) return parts;
  // Delimiter lines in the body carry two more dashes than the header's value: boundary=abc gives
  // "--abc".
  std::string boundary = "--" + ct.substr(b + 9);
  const std::string& body = request.body;
  std::size_t pos = body.find(boundary);
  while (pos != std::string::npos) {
    pos += boundary.size();
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CRLF after the boundary
    std::size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) break;
    FormPart part;
    std::string head = body.substr(pos, head_end - pos);
    std::size_t hp = 0;
    while (hp < head.size()) {
      std::size_t e = head.find("\r\n", hp);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(hp, e - hp);
      std::string l = lower(line);
      if (l.rfind("content-disposition:", 0) == 0) {
        auto value_of = [&](const std::string& key) -> std::string {
          // The space or semicolon before the key keeps name from matching inside filename.
          std::size_t k = line.find(" " + key + "=\"");
          if (k == std::string::npos) k = line.find(";" + key + "=\"");
          if (k == std::string::npos) return {};
          // Steps over the separator, the key, the equals sign and the quote: 4 + 3 = 7 characters
          // for name.
          k += key.size() + 3;
          return line.substr(k, line.find('"', k) - k);
        };
        part.name = value_of("name");
        part.filename = value_of("filename");
      } else if (l.rfind("content-type:", 0) == 0) {
        part.content_type = trim(line.substr(13));
      }
      hp = e + 2;
    }
    std::size_t data_start = head_end + 4;
    // The CRLF before a delimiter belongs to the delimiter, so it stays out of the data.
    std::size_t next = body.find("\r\n" + boundary, data_start);
    if (next == std::string::npos) break;
    part.data = body.substr(data_start, next - data_start);
    parts.push_back(std::move(part));
    // Lands on the delimiter itself, where the loop expects pos.
    pos = next + 2;
  }
  return parts;
}

}  // namespace orlisk::test
