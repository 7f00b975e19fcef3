/*
 * Maps a refused answer to an Error and back. The status and body code select a CloudError, which
 * is stored as an offset from a base number in Error::kind, so callers can recover it later
 * without comparing texts. Refusals that match no kind become a plain error quoting the masked
 * body.
 */
#include "app/cloud/cloud_error.h"

#include <array>
#include <string>

#include "core/api_error.h"
#include "core/secret_mask.h"

namespace orlisk {
namespace {

// Error::kind values of the five kinds: far from other modules' kinds, so a
// local-engine error is never mistaken for a cloud refusal.
constexpr int kKindBase = 3110;

// Indexed by the enum's value, so the order must follow CloudError; the size also bounds the kinds
// cloud_error_kind accepts.
constexpr std::array<std::string_view, 5> kTexts{
    "cloud monthly quota exceeded",    "too many concurrent cloud requests",
    "cloud auth token rejected",       "cloud upstream error",
    "cloud rejected the audio upload",
};

}  // namespace

std::string_view cloud_error_text(CloudError kind) { return kTexts[static_cast<int>(kind)]; }

Error make_cloud_error(CloudError kind) {
  return Error(kKindBase + static_cast<int>(kind), std::string(cloud_error_text(kind)));
}

std::optional<CloudError> cloud_error_kind(const Error& e) {
  // Kind 3113 gives 3, Upstream; 3115 gives 5, which is out of range and carries no CloudError.
  int v = e.kind - kKindBase;
  if (v < 0 || v >= static_cast<int>(kTexts.size())) return std::nullopt;
  return static_cast<CloudError>(v);
}

Error classify_cloud_error(std::uint16_t status, std::string_view code, std::string_view message) {
  if (status == 401) return make_cloud_error(CloudError::AuthRejected);
  // A 429 with another code, or none, falls through to the plain error, which is not retried.
  if (status == 429) {
    if (code == "quota_exceeded") return make_cloud_error(CloudError::QuotaExceeded);
    if (code == "upstream_error") return make_cloud_error(CloudError::Upstream);
    if (code == "too_many_concurrent_requests") {
      return make_cloud_error(CloudError::TooManyConcurrent);
    }
  }
  if (status == 502) return make_cloud_error(CloudError::Upstream);
  if (status != 401 && status != 429 && status != 502 && code == "upstream_error") {
    return make_cloud_error(CloudError::Upstream);
  }
  // Both must match: a 400 with a different code stays a plain error.
  if (status == 400 && code == "audio_rejected") return make_cloud_error(CloudError::UploadRejected);
  return Error("cloud HTTP " + std::to_string(status) + ": " + std::string(message));
}

Error cloud_refusal(long status, std::string_view body, std::string_view token) {
  // A body without a code is sorted by its status alone.
  const std::string code = api_error_code(body).value_or("");
  // Masked before the cut, so a token across the cut leaves no prefix.
  return classify_cloud_error(static_cast<std::uint16_t>(status), code,
                              cut_quoted_body(mask_secrets(body, token)));
}

Error mask_error_secrets(Error e, std::string_view token) {
  e.message = mask_secrets(e.message, token);
  // Context texts can quote the token as well as the message can.
  for (std::string& ctx : e.context) ctx = mask_secrets(ctx, token);
  return e;
}

}  // namespace orlisk
