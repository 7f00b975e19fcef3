// A streamed HTTP GET on libcurl, for large downloads.
//
// The body is handed over one read at a time and never held whole. Every
// answer has a size cap, `max_body`, counted on the bytes handed to on_body
// (the body as the caller sees it, after any decoding): an announced length
// over it ends the transfer before the body, a body that runs past it ends
// it at that read. Time limits: making the connection, a transfer that moves
// no byte for `stall_timeout` (before the answer's head as well as inside
// the body), and the whole request, `total_timeout`. Redirects are followed
// only to https addresses, at most 10 of them.
//
//   HttpGetHandlers h;
//   h.on_head = [](long status, std::uint64_t length) -> Status { ... };
//   h.on_body = [](std::string_view bytes) -> Status { ... };
//   Status s = http_get(url, {}, h);
//
// Thread rule: blocking; runs on the calling thread and calls the handlers
// there. Any number of calls may run at once on different threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/net/http_common.h"
#include "core/error.h"

namespace orlisk::net {

struct HttpGetOptions {
  std::chrono::seconds connect_timeout{600};
  std::chrono::seconds stall_timeout{600};
  std::chrono::seconds total_timeout{600};  // the whole request, head to last byte
  std::uint64_t max_body = 1u << 20;        // bytes of body; each caller sets its own
  std::size_t buffer_size = 65536;          // the largest read handed to on_body
};

struct HttpGetHandlers {
  // Called once with the final answer's status and its announced
  // Content-Length (0 when none), before any body byte (or at the end when
  // the body is empty). An error stops the transfer and is returned as is.
  std::function<Status(long status, std::uint64_t announced_length)> on_head;
  // Called once per read with the bytes read (never empty). An error stops
  // the transfer and is returned as is.
  std::function<Status(std::string_view bytes)> on_body;
};

// The message of http_get's kHttpTooLarge: "answer is over the limit of
// <n> bytes".
std::string http_answer_too_large_text(std::uint64_t max_body);

// Runs the request to its end. Errors: a handler's error unchanged, a
// kHttpTooLarge (on_head sees an announced length over the cap first and
// may refuse it with its own error; on_body never sees a byte past the
// cap), or a kHttpTransport for what http_get meets itself (connection,
// TLS, time limits, refused redirects, broken bodies) with libcurl's
// description as the message.
Status http_get(std::string_view url, const HttpGetOptions& options, HttpGetHandlers& handlers);

}  // namespace orlisk::net
