#include "app/net/http_common.h"

#include <curl/curl.h>

#include <mutex>

namespace orlisk::net {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace orlisk::net
