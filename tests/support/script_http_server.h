// An HTTP/1.1 server on 127.0.0.1 (port 0) for tests: it records every
// request it gets and answers each from a script of replies, in order.
//
//   ScriptHttpServer server;
//   server.push({.status = 429, .body = R"({"error":{"code":"quota_exceeded"}})"});
//   client.post(server.base_url() + "/v1/...");
//   auto reqs = server.requests();  // method, target, headers, body
//
// One connection at a time, one request per connection ("Connection:
// close"). When the script runs out, the answer is 500 "no scripted reply".
// Thread rule: the server runs its own thread; every method is safe from
// any thread.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orlisk::test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;

  // The first header of that (lower-case) name, or "".
  std::string header(std::string_view name) const;
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool drop = false;  // close the connection without answering
  std::vector<std::pair<std::string, std::string>> headers;  // extra answer headers
};

class ScriptHttpServer {
 public:
  ScriptHttpServer();
  ~ScriptHttpServer();
  ScriptHttpServer(const ScriptHttpServer&) = delete;
  ScriptHttpServer& operator=(const ScriptHttpServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string base_url() const;
  // Appends a reply to the script.
  void push(ScriptedReply reply);
  // Every request received so far, in order.
  std::vector<RecordedRequest> requests() const;

 private:
  void run();
  void serve(int fd);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::deque<ScriptedReply> script_;       // guarded by mu_
  std::vector<RecordedRequest> requests_;  // guarded by mu_
  std::thread thread_;
};

// One part of a multipart/form-data request body.
struct FormPart {
  std::string name;
  std::string filename;  // "" when the part has none
  std::string content_type;
  std::string data;
};

// The parts of a multipart/form-data request, in order (empty when the
// request is not one).
std::vector<FormPart> parse_multipart(const RecordedRequest& request);

}  // namespace orlisk::test
