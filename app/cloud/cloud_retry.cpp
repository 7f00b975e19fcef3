/*
 * Decides from an error's CloudError kind whether another attempt follows and how long to wait
 * first, then performs that wait.
 */
#include "app/cloud/cloud_retry.h"

#include <thread>

namespace orlisk {

std::optional<RetryStep> cloud_retry_step(const Error& error, int attempt_no, RetryUploads uploads) {
  // Attempts count from 0, so attempt_no 2 is the third and last, whatever the error.
  if (attempt_no + 1 >= kCloudAttempts) return std::nullopt;
  const std::optional<CloudError> kind = cloud_error_kind(error);
  const int made = attempt_no + 1;
  if (kind == CloudError::TooManyConcurrent) {
    return RetryStep{*kind, std::chrono::milliseconds(150 * made)};
  }
  if (kind == CloudError::UploadRejected && uploads == RetryUploads::kYes) {
    return RetryStep{*kind, std::chrono::milliseconds(200 * made)};
  }
  return std::nullopt;
}

void wait_before_retry(const RetrySleep& test_sleep, std::chrono::milliseconds d) {
  if (test_sleep) {
    test_sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

}  // namespace orlisk
