/*
 * Checks the retry policy for refused cloud requests and the wait before the next try.
 * cloud_retry_step takes the error, the attempt number and the client's choice about uploads, and
 * returns a step with the wait and the error kind, or nothing when the request should not be
 * repeated. wait_before_retry then carries out the wait, through a hook if one is given.
 */
#include "app/cloud/cloud_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace orlisk {
namespace {

using std::chrono::milliseconds;

TEST(CloudRetry, WhichRefusalIsTriedAgainAndAfterHowLong) {
  struct Case {
    const char* name;
    Error error;
    int attempt_no;
    RetryUploads uploads;
    std::optional<milliseconds> wait;
  };
  const Error busy = make_cloud_error(CloudError::TooManyConcurrent);
  const Error upload = make_cloud_error(CloudError::UploadRejected);
  // attempt_no counts from 0 and the wait doubles: 150 then 300 ms when busy, 200 then 400 ms for
  // a rejected upload. After attempt 2 nothing follows. A busy refusal is retried even with kNo,
  // but an upload needs kYes.
  const Case cases[] = {
      {"busy, first", busy, 0, RetryUploads::kNo, milliseconds(150)},
      {"busy, second", busy, 1, RetryUploads::kYes, milliseconds(300)},
      {"busy, third is the last", busy, 2, RetryUploads::kNo, std::nullopt},
      {"upload, first", upload, 0, RetryUploads::kYes, milliseconds(200)},
      {"upload, second", upload, 1, RetryUploads::kYes, milliseconds(400)},
      {"upload, third is the last", upload, 2, RetryUploads::kYes, std::nullopt},
      {"upload, not retried by this client", upload, 0, RetryUploads::kNo, std::nullopt},
      {"quota", make_cloud_error(CloudError::QuotaExceeded), 0, RetryUploads::kYes, std::nullopt},
      {"auth", make_cloud_error(CloudError::AuthRejected), 0, RetryUploads::kYes, std::nullopt},
      {"plain error", Error("cloud HTTP 500: oops"), 0, RetryUploads::kYes, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RetryStep> step = cloud_retry_step(c.error, c.attempt_no, c.uploads);
    ASSERT_EQ(step.has_value(), c.wait.has_value());
    if (step) {
      EXPECT_EQ(step->wait, *c.wait);
      EXPECT_EQ(step->kind, cloud_error_kind(c.error));
    }
  }
}

TEST(CloudRetry, TheWaitGoesToTheTestHookWhenThereIsOne) {
  std::optional<milliseconds> recorded;
  const auto start = std::chrono::steady_clock::now();
  // The hook only records the 5000 ms and returns at once. The one-second bound below therefore
  // fails if a real sleep happens as well.
  wait_before_retry([&](milliseconds d) { recorded = d; }, milliseconds(5000));
  EXPECT_EQ(recorded, milliseconds(5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

}  // namespace
}  // namespace orlisk
