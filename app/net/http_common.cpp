#include "app/net/http_common.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

namespace orlisk::net {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The TLS library under libcurl frees its process-wide state (its locks
    // among it) at exit unless told otherwise, while a detached worker may
    // still be inside a transfer, or ending after one (the library then
    // drops what it kept for that thread, under those locks): a quit could
    // crash on them. It keeps its state until the process is gone. Only the
    // first initialisation decides, so this comes before libcurl's.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace orlisk::net
