// What the HTTP clients of this folder share: one numbering of their error
// kinds, and libcurl's process-wide initialisation, done once before the
// first handle whichever client comes first.
//
//   init_curl_once();
//   CURL* c = curl_easy_init();
//   ...
//   if (e.kind == net::kHttpTooLarge) ...
//
// Thread rule: init_curl_once may be called from any thread, at once from
// several; the kinds are constants.
#pragma once

namespace orlisk::net {

// Error kinds of http_get (http_get.h) and HttpPoster (http_post.h).
enum HttpErrorKind : int {
  kHttpTransport = 2101,  // no answer: connection, TLS, time limit, bad URL, refused redirect
  kHttpFormPart = 2102,   // a multipart part could not be built
  kHttpBadHeader = 2103,  // a header line holds a control character
  kHttpRedirect = 2104,   // the answer was a redirect, which a POST never follows
  kHttpTooLarge = 2105,   // the answer body is larger than the caller's cap
};

// curl_global_init, once per process. It is not safe to race with itself
// on every libcurl build, so every client calls this before its first
// curl_easy_init. The TLS library under it is set up first and never torn
// down at exit, so that a worker still in a transfer cannot crash the quit.
void init_curl_once();

}  // namespace orlisk::net
