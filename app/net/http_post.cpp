/*
 * Turns a JSON body or a list of form fields into one blocking libcurl POST and returns the answer
 * held in memory. Both entry points build the header list first, so a bad header fails before a
 * handle exists, then set up a fresh handle, attach the body and hand over to perform(), which
 * runs the transfer and sorts its outcome into an answer or an error. Nothing is shared between
 * calls; curl borrows the header list and JSON body, so both must outlive the transfer.
 */
#include "app/net/http_post.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace orlisk::net {
namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// The answer body as it arrives, decoded; refuses what would pass the cap.
struct BodySink {
  std::string* body;
  std::size_t cap;
  // Set only by append_body, so perform() can tell a stop at the cap from other transfer errors.
  bool over = false;
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  // Subtracting cannot wrap because the stored size never exceeds the cap, whereas adding n to the
  // size might. With a cap of 10 and 8 bytes stored, a chunk of 2 fits and a chunk of 3 is refused
  // whole.
  if (n > sink->cap - sink->body->size()) {
    sink->over = true;
    return 0;  // anything but n aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

// Joins curl's general text for the code with the detail from the error buffer in parentheses,
// leaving the detail out when it is empty or says the same.
Error transport_error(CURLcode code, const char* detail) {
  std::string msg = curl_easy_strerror(code);
  if (detail != nullptr && detail[0] != '\0') {
    std::string d = detail;
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    if (d != msg) msg += " (" + d + ")";
  }
  return Error(kHttpTransport, std::move(msg));
}

Result<Slist> header_list(std::span<const std::string> headers, bool json) {
  Slist list;
  auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return false;
    // Append returns the head of the list, which from the second line on is the pointer already
    // owned. Without the release, reset would free the list just extended. On failure the old list
    // stays owned and is freed on return.
    list.release();
    list.reset(next);
    return true;
  };
  // curl would otherwise wait up to a second for "100 Continue" on large
  // uploads, which many services never send.
  if (!add("Expect:")) return fail(kHttpTransport, "out of memory");
  // Form posts pass false, since curl must write that Content-Type itself to include the multipart
  // boundary.
  if (json && !add("Content-Type: application/json")) return fail(kHttpTransport, "out of memory");
  for (const std::string& h : headers) {
    // The line may hold a credential, so the error never quotes it.
    if (!header_line_ok(h)) return fail(kHttpBadHeader, "header contains a control character");
    if (!add(h)) return fail(kHttpTransport, "out of memory");
  }
  return list;
}

Result<Easy> new_handle(const std::string& url, std::chrono::milliseconds timeout) {
  init_curl_once();
  Easy h(curl_easy_init());
  if (!h) return fail(kHttpTransport, "failed to create HTTP handle");
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Keeps curl from using signals for its timeouts, which is needed when requests run on several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  return h;
}

// The handle keeps pointers to the local sink and error buffer, so it must not run another
// transfer after this returns.
Result<HttpResponse> perform(CURL* c, std::size_t cap) {
  HttpResponse out;
  BodySink sink{&out.body, cap};
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // An announced length past the cap is refused before any of it is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  CURLcode rc = curl_easy_perform(c);
  // Tested before the general failure, because the abort from append_body reaches here as a plain
  // write error.
  if (sink.over || rc == CURLE_FILESIZE_EXCEEDED) {
    return fail(kHttpTooLarge, answer_too_large_text(cap));
  }
  if (rc != CURLE_OK) return fail(transport_error(rc, errbuf));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  // With following turned off, curl reports a 3xx as a success, so it is turned into an error
  // here.
  if (out.status >= 300 && out.status <= 399) {
    return fail(kHttpRedirect, "redirect refused (HTTP " + std::to_string(out.status) + ")");
  }
  return out;
}

}  // namespace

bool header_line_ok(std::string_view line) {
  // Unsigned matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and refused as
  // below 0x20. Tabs are refused too.
  for (unsigned char ch : line) {
    if (ch < 0x20 || ch == 0x7f) return false;
  }
  return true;
}

std::string answer_too_large_text(std::size_t max_answer_bytes) {
  return "answer larger than " + std::to_string(max_answer_bytes) + " bytes";
}

HttpPoster::HttpPoster(std::chrono::milliseconds timeout, std::size_t max_answer_bytes)
    : timeout_(timeout), max_answer_bytes_(max_answer_bytes) {}

Result<HttpResponse> HttpPoster::post_json(const std::string& url, std::string_view body,
                                           std::span<const std::string> headers) const {
  auto list = header_list(headers, true);
  if (!list) return fail(std::move(list).error());
  auto h = new_handle(url, timeout_);
  if (!h) return fail(std::move(h).error());
  CURL* c = h->get();
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  // The explicit size lets the body hold zero bytes and lack a terminator.
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list->get());
  return perform(c, max_answer_bytes_);
}

Result<HttpResponse> HttpPoster::post_form(const std::string& url, std::span<const FormField> fields,
                                           std::span<const std::string> headers) const {
  auto list = header_list(headers, false);
  if (!list) return fail(std::move(list).error());
  auto h = new_handle(url, timeout_);
  if (!h) return fail(std::move(h).error());
  CURL* c = h->get();
  // Declared after the handle, so it is freed before it on every return path.
  Mime mime(curl_mime_init(c));
  if (!mime) return fail(kHttpFormPart, "failed to create multipart form");
  for (const FormField& f : fields) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    bool ok = part != nullptr && curl_mime_name(part, f.name.c_str()) == CURLE_OK &&
              curl_mime_data(part, f.data.data(), f.data.size()) == CURLE_OK;
    if (ok && f.filename) ok = curl_mime_filename(part, f.filename->c_str()) == CURLE_OK;
    if (ok && f.content_type) ok = curl_mime_type(part, f.content_type->c_str()) == CURLE_OK;
    if (!ok) return fail(kHttpFormPart, "failed to build multipart part " + f.name);
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list->get());
  return perform(c, max_answer_bytes_);
}

}  // namespace orlisk::net
