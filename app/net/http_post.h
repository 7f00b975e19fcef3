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
//   HttpPoster http(std::chrono::seconds(60));
//   auto r = http.post_json(url, body, {"Authorization: Bearer " + token});
//   if (r) use(r->status, r->body);
//
// Thread rule: immutable after construction; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk::net {

// Error kinds of this module.
enum HttpErrorKind : int {
  kHttpTransport = 2101,  // no answer: connection, TLS, timeout, bad URL
  kHttpFormPart = 2102,   // a multipart part could not be built
  kHttpBadHeader = 2103,  // a header line holds a control character
  kHttpRedirect = 2104,   // the answer was a redirect, which is not followed
};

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
  // `timeout` covers connecting, sending and reading the whole answer.
  explicit HttpPoster(std::chrono::milliseconds timeout);

  // POSTs `body` with Content-Type application/json. Fails (kHttpTransport,
  // message = curl's reason) when no answer arrives, or with kHttpRedirect
  // ("redirect refused (HTTP 307)") on a 3xx answer; any other status is an
  // answer.
  Result<HttpResponse> post_json(const std::string& url, std::string_view body,
                                 std::span<const std::string> headers) const;
  // POSTs a multipart/form-data body with the parts in order. Fails with
  // kHttpFormPart naming the part, or as post_json does.
  Result<HttpResponse> post_form(const std::string& url, std::span<const FormField> fields,
                                 std::span<const std::string> headers) const;

 private:
  std::chrono::milliseconds timeout_;
};

// Whether a header line may be sent: no control character anywhere.
bool header_line_ok(std::string_view line);

}  // namespace orlisk::net
