// How the clients of the cloud service (transcription and rewrite) retry a
// refused request: three attempts at most; after a refusal for too many
// concurrent requests the next attempt waits 150 ms times the attempts made
// (150, then 300 ms), after a rejected upload 200 ms times them (200, then
// 400 ms; the transcription client only, whose upload it is). Any other
// failure is final at once.
//
//   for (int attempt_no = 0;; ++attempt_no) {
//     auto r = attempt();
//     if (r) return r;
//     auto step = cloud_retry_step(r.error(), attempt_no, RetryUploads::kNo);
//     if (!step) return r;
//     wait_before_retry(options.test_sleep, step->wait);
//   }
//
// Thread rule: pure functions; wait_before_retry blocks the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/cloud/cloud_error.h"
#include "core/error.h"

namespace orlisk {

inline constexpr int kCloudAttempts = 3;

// Whether a rejected upload is retried.
enum class RetryUploads : std::uint8_t { kNo, kYes };

struct RetryStep {
  CloudError kind;               // the refusal that is retried
  std::chrono::milliseconds wait;  // before the next attempt
};

// The step after attempt number attempt_no (from 0) failed with error;
// nothing when that failure is final.
std::optional<RetryStep> cloud_retry_step(const Error& error, int attempt_no, RetryUploads uploads);

// Where the clients' waits go: tests record them instead of sleeping.
using RetrySleep = std::function<void(std::chrono::milliseconds)>;

// Waits d on this thread, or hands it to test_sleep when one is set.
void wait_before_retry(const RetrySleep& test_sleep, std::chrono::milliseconds d);

}  // namespace orlisk
