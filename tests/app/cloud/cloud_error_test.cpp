/*
 * Checks how a refused cloud request becomes an Error with a kind and a message.
 * classify_cloud_error decides from the HTTP status and a code, while cloud_refusal first reads
 * that code out of the response body and masks secrets in any body text it quotes.
 * cloud_error_kind then recovers the kind from the Error, or nullopt when it has none.
 */
#include "app/cloud/cloud_error.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(ClassifyCloudError, FirstMatchWins) {
  struct Case {
    std::uint16_t status;
    std::string code;
    std::optional<CloudError> kind;
    std::string message;
  };
  // A 401 wins over any code and a 502 over an audio_rejected. The code upstream_error is accepted
  // with 400, 429 and 503 alike, but the quota and concurrency codes need a 429 and audio_rejected
  // needs a 400. Codes are case-sensitive, and whatever matches nothing keeps its status and body
  // in the message.
  const Case cases[] = {
      {401, "", CloudError::AuthRejected, "cloud auth token rejected"},
      {401, "quota_exceeded", CloudError::AuthRejected, "cloud auth token rejected"},
      {429, "quota_exceeded", CloudError::QuotaExceeded, "cloud monthly quota exceeded"},
      {429, "upstream_error", CloudError::Upstream, "cloud upstream error"},
      {429, "too_many_concurrent_requests", CloudError::TooManyConcurrent,
       "too many concurrent cloud requests"},
      {429, "Quota_Exceeded", std::nullopt, "cloud HTTP 429: BODY"},
      {429, "audio_rejected", std::nullopt, "cloud HTTP 429: BODY"},
      {502, "", CloudError::Upstream, "cloud upstream error"},
      {502, "audio_rejected", CloudError::Upstream, "cloud upstream error"},
      {503, "upstream_error", CloudError::Upstream, "cloud upstream error"},
      {400, "upstream_error", CloudError::Upstream, "cloud upstream error"},
      {400, "audio_rejected", CloudError::UploadRejected, "cloud rejected the audio upload"},
      {413, "audio_rejected", std::nullopt, "cloud HTTP 413: BODY"},
      {400, "quota_exceeded", std::nullopt, "cloud HTTP 400: BODY"},
      {500, "", std::nullopt, "cloud HTTP 500: BODY"},
      {200, "", std::nullopt, "cloud HTTP 200: BODY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.code);
    Error e = classify_cloud_error(c.status, c.code, "BODY");
    EXPECT_EQ(cloud_error_kind(e), c.kind);
    EXPECT_EQ(e.message, c.message);
  }
}

TEST(CloudRefusal, ReadsTheCodeFromTheBody) {
  EXPECT_EQ(cloud_error_kind(cloud_refusal(429, R"({"reason":"quota_exceeded"})", "sk-1")),
            CloudError::QuotaExceeded);
  // The same word as bare text is not a JSON reason, so it yields no code and the body is merely
  // quoted.
  EXPECT_EQ(cloud_refusal(429, "quota_exceeded", "sk-1").message, "cloud HTTP 429: quota_exceeded");
  // Another module's error kind is never taken for a cloud refusal.
  EXPECT_EQ(cloud_error_kind(Error(0, "cloud monthly quota exceeded")), std::nullopt);
}

TEST(CloudRefusal, QuotesAShortMaskedBody) {
  const std::string token = "sk-live-0123456789";
  // The token straddles the cut: masked first, so no prefix of it remains.
  std::string body = std::string(290, 'a') + token + std::string(1000, 'b');
  // Masking shortens the 18-character token to 3, so the body is 290 + 3 + 1000 = 1293 bytes. The
  // quote keeps the first 300: 290 + 3 + 7. Cutting before masking would leave the token's first
  // 10 characters in the message.
  Error e = cloud_refusal(500, body, token);
  EXPECT_EQ(e.message, "cloud HTTP 500: " + std::string(290, 'a') + "***" +
                           std::string(7, 'b') + "… (1293 bytes)");
  // This bearer value is not the token passed in, so masking must also recognise the "Bearer "
  // form by itself.
  Error echoed = cloud_refusal(403, R"({"auth":"Bearer sk-other"})", token);
  EXPECT_EQ(echoed.message, R"(cloud HTTP 403: {"auth":"Bearer ***"})");

  Error transport("Failed to connect to " + token);
  // The context entry comes before the message in chain(), and both hold the token, so masking has
  // to cover each part of the error.
  transport.context.push_back("cloud STT HTTP request failed: Bearer " + token);
  EXPECT_EQ(mask_error_secrets(transport, token).chain(),
            "cloud STT HTTP request failed: Bearer ***: Failed to connect to ***");
}

}  // namespace
}  // namespace orlisk
