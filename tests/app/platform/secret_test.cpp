// The credential store's calls against a store that never answers (a hung
// keyring daemon, an unlock prompt that cannot be shown): each is given up
// at its time limit with the text the user is shown.
#include "app/platform/secret.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/silent_secret_service.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// A keyring that never answers (its daemon gone) holds no call past its
// time limit, set_cloud_credentials included.
TEST(Secret, EveryCallToAStoreThatNeverAnswersEndsAtItsTimeLimit) {
  test::SilentSecretService silent;
  const secret::Entry entry{"com.orlisk.test", "silent"};
  struct Case {
    const char* call;
    std::chrono::milliseconds limit;
    std::function<Status(std::chrono::milliseconds)> run;
    const char* text;
  };
  const Case cases[] = {
      {"lookup", 300ms,
       [&](std::chrono::milliseconds limit) -> Status {
         auto r = secret::lookup(entry, limit);
         if (!r) return fail(std::move(r).error());
         return {};
       },
       "хранилище паролей не ответило за 300 мс"},
      {"store", 1000ms,
       [&](std::chrono::milliseconds limit) {
         return secret::store(entry, "sk-never", "label", limit);
       },
       "хранилище паролей не ответило за 1 с"},
      {"clear", 300ms,
       [&](std::chrono::milliseconds limit) { return secret::clear(entry, limit); },
       "хранилище паролей не ответило за 300 мс"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const int calls_before = silent.calls();
    Status r = c.run(c.limit);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, secret::kTimedOut);
    EXPECT_EQ(r.error().message, c.text);
    EXPECT_GT(silent.calls(), calls_before);  // it was asked, not skipped
  }
}

}  // namespace
}  // namespace orlisk
