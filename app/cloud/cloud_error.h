// The refusals of the cloud services, sorted into the kinds callers act on.
//
// A refused transcription or chat request becomes either a CloudError kind
// (the router retries locally on a quota refusal, the clients retry the
// concurrency and upload refusals) or a plain "cloud HTTP <status>: <body>"
// error, which quotes the start of the body with secrets masked. A
// CloudError travels inside the ordinary Error value: its kind is
// cloud_error_kind(e), its message the kind's fixed text.
// Thread rule: pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"

namespace orlisk {

enum class CloudError : std::uint8_t {
  QuotaExceeded = 0,
  TooManyConcurrent = 1,
  AuthRejected = 2,
  Upstream = 3,
  UploadRejected = 4,
};

// The kind's message, as the user and the log see it.
std::string_view cloud_error_text(CloudError kind);
// The Error value of a kind.
Error make_cloud_error(CloudError kind);
// The CloudError an error carries, or nothing for any other error.
std::optional<CloudError> cloud_error_kind(const Error& e);

// Sorts a refused request by HTTP status and the body's error code (empty
// when there is none); `message` is the whole body, quoted only in the
// plain "cloud HTTP " error.
Error classify_cloud_error(std::uint16_t status, std::string_view code, std::string_view message);
// The error of a refused answer: classify_cloud_error of its status, the
// body's error code (api_error_code) and the body with the personal token
// and bearer values masked, cut to a few hundred bytes (secret_mask.h).
Error cloud_refusal(long status, std::string_view body, std::string_view token);
// The error with the token and bearer values masked in every message, for
// failures whose texts the client did not write itself.
Error mask_error_secrets(Error e, std::string_view token);

}  // namespace orlisk
