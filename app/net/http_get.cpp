#include "app/net/http_get.h"

#include <curl/curl.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "core/unicode.h"

namespace orlisk::net {

namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// What the callbacks share with http_get.
struct Transfer {
  CURL* curl = nullptr;
  HttpGetHandlers* handlers = nullptr;
  std::uint64_t max_body = 0;
  std::uint64_t announced = 0;  // Content-Length of the latest answer head
  std::uint64_t received = 0;   // body bytes handed to on_body
  bool head_done = false;
  std::optional<Error> handler_error;

  // Hands the final head over once. False when the handler refused it or
  // the announced length is over the cap.
  bool finish_head() {
    if (head_done) return true;
    head_done = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    auto s = handlers->on_head(status, announced);
    if (!s) {
      handler_error = std::move(s).error();
      return false;
    }
    if (announced > max_body) return too_large();
    return true;
  }

  bool too_large() {
    handler_error = Error(kHttpTooLarge, http_answer_too_large_text(max_body));
    return false;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each answer (a redirect, then the final one) starts with its status line;
  // only the last answer's length counts.
  if (line.starts_with("HTTP/")) {
    t->announced = 0;
  } else if (unicode::starts_with_ascii_nocase(line, "content-length:")) {
    std::string_view v = line.substr(std::strlen("content-length:"));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    t->announced = ec == std::errc() ? n : 0;
  }
  return size * count;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t->finish_head()) return CURL_WRITEFUNC_ERROR;
  if (n == 0) return 0;
  // Counted on what the caller gets: were libcurl ever to unpack an answer,
  // the cap would hold for the unpacked bytes, not the ones that travelled.
  if (n > t->max_body - t->received) {
    t->too_large();
    return CURL_WRITEFUNC_ERROR;
  }
  t->received += n;
  auto s = t->handlers->on_body(std::string_view(data, n));
  if (!s) {
    t->handler_error = std::move(s).error();
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

}  // namespace

std::string http_answer_too_large_text(std::uint64_t max_body) {
  return "answer is over the limit of " + std::to_string(max_body) + " bytes";
}

Status http_get(std::string_view url, const HttpGetOptions& options, HttpGetHandlers& handlers) {
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail(kHttpTransport, "failed to create the HTTP client");
  Transfer t;
  t.curl = curl.get();
  t.handlers = &handlers;
  t.max_body = options.max_body;
  char error_text[CURL_ERROR_SIZE] = {};
  std::string url_text(url);

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "orlisk");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // A model host may redirect to a mirror, but never to plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
  // Less than one byte per second for the whole stall time ends the transfer;
  // a slow but moving transfer may take as long as it needs.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
  // A file is wanted byte for byte: no Accept-Encoding is sent and nothing
  // is unpacked, so what is counted against the cap is what is stored.
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(options.buffer_size));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  if (t.handler_error) return fail(std::move(*t.handler_error));
  if (rc != CURLE_OK) {
    std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
    return fail(kHttpTransport, text);
  }
  if (!t.finish_head()) return fail(std::move(*t.handler_error));
  return {};
}

}  // namespace orlisk::net
