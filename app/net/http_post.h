// Blocking HTTP POST requests on libcurl, for the cloud services.
//
// Each request uses its own curl handle, so one HttpPoster serves any number
// of threads at once. Requests are limited to http and https and curl's
// verbose output stays off. A redirect is never followed: the body is the
// user's recording or text, and a 3xx answer would carry it to wherever the
// server points (another host, port or plain http), so the request fails
// instead. Header lines with control characters are refused before anything
// is sent, so a pasted line break can never split a header.
//
// Every answer body is capped, counted after decoding: a service may answer
// with a compressed body that unpacks to gigabytes, and a body is kept in
// memory whole. Past the cap the transfer is aborted and the request fails
// with kHttpTooLarge; an announced length past the cap is refused before
// the body is read.
//
//   HttpPoster http(std::chrono::seconds(60), 1u << 20);
//   auto r = http.post_json(url, body, {"Authorization: Bearer " + token});
//   if (r) use(r->status, r->body);
//
// Thread rule: immutable after construction; any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/net/http_common.h"
#include "core/error.h"

namespace orlisk::net {

// One answer with any status.
struct HttpResponse {
  long status = 0;
  std::string body;
};

// One part of a multipart/form-data body.
struct FormField {
  std::string name;
  std::string_view data;                    // not copied; must outlive the call
  std::optional<std::string> filename;      // sent as the part's file name
  std::optional<std::string> content_type;  // the part's Content-Type
};

class HttpPoster {
 public:
  // `timeout` covers connecting, sending and reading the whole answer;
  // `max_answer_bytes` caps the answer body after decoding.
  HttpPoster(std::chrono::milliseconds timeout, std::size_t max_answer_bytes);

  // POSTs `body` with Content-Type application/json. Fails (kHttpTransport,
  // message = curl's reason) when no answer arrives, with kHttpRedirect
  // ("redirect refused (HTTP 307)") on a 3xx answer, or with kHttpTooLarge
  // ("answer larger than 1048576 bytes") past the cap; any other status is
  // an answer.
  Result<HttpResponse> post_json(const std::string& url, std::string_view body,
                                 std::span<const std::string> headers) const;
  // POSTs a multipart/form-data body with the parts in order. Fails with
  // kHttpFormPart naming the part, or as post_json does.
  Result<HttpResponse> post_form(const std::string& url, std::span<const FormField> fields,
                                 std::span<const std::string> headers) const;

 private:
  std::chrono::milliseconds timeout_;
  std::size_t max_answer_bytes_;
};

// The kHttpTooLarge message for a cap.
std::string answer_too_large_text(std::size_t max_answer_bytes);

// Whether a header line may be sent: no control character anywhere.
bool header_line_ok(std::string_view line);

}  // namespace orlisk::net
