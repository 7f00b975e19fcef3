// What a client of the cloud services (transcription, rewrite) is built
// with: where the personal token is looked up, the limits of one request,
// and the waits between attempts. A limit left out is the client's own
// (cloud_stt.h, rewrite_client.h).
//
//   CloudClientOptions options{.token = token_source};
//   options.timeout = std::chrono::milliseconds(300);
//   CloudStt cloud(LanguageHint::Ru, base, "whisper-1", options);
//
// Thread rule: a plain value.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "app/cloud/cloud_retry.h"
#include "app/cloud/personal_token.h"

namespace orlisk {

struct CloudClientOptions {
  TokenSource token;  // where the personal token is looked up
  // Per request, the whole exchange; none: the client's own.
  std::optional<std::chrono::milliseconds> timeout;
  // Per answer, after decoding; none: the client's own.
  std::optional<std::size_t> max_answer_bytes;
  // Waits between attempts (cloud_retry.h); tests record them instead of
  // sleeping.
  RetrySleep test_sleep;
};

}  // namespace orlisk
