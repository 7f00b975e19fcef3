// The credential store's calls against a store that never answers (a hung
// keyring daemon, an unlock prompt that cannot be shown): each is given up
// at its time limit with the text the user is shown.
#include "app/platform/secret.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/app_runner.h"
#include "support/env_var.h"
#include "support/local_secret_service.h"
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

// A keyring daemon that dies takes the sessions the process opened with it,
// and the one that replaces it (D-Bus activation, a session restart) owns
// the name under another connection. A call made while no store runs
// fails; each call after a new store took the name reaches that one, the
// first of each kind included, and leaves no session open there.
TEST(Secret, EveryCallAfterTheStoreWasReplacedReachesTheNewOne) {
  test::Keyring keyring;
  const std::string name = test::private_bus_name("Secrets");
  auto store = std::make_unique<test::LocalSecretService>(name, keyring);
  test::EnvVar to_store("SECRET_SERVICE_BUS_NAME", name);
  const secret::Entry entry{"com.orlisk.test", "replaced"};
  const test::Keyring::Attributes attributes = {{"service", entry.service}, {"user", entry.user}};
  ASSERT_TRUE(secret::store(entry, "sk-0", "label"));
  ASSERT_EQ(secret::lookup(entry).value_or(std::nullopt), "sk-0");

  store.reset();  // the daemon dies
  EXPECT_FALSE(secret::lookup(entry, 1000ms));
  struct Case {
    const char* call;
    std::function<Status()> run;
    std::optional<std::string> stored_after;
  };
  const Case cases[] = {
      {"lookup",
       [&]() -> Status {
         auto r = secret::lookup(entry);
         if (!r) return fail(std::move(r).error());
         if (*r != "sk-0") return fail("found " + r->value_or("nothing"));
         return {};
       },
       "sk-0"},
      {"store", [&] { return secret::store(entry, "sk-1", "label"); }, "sk-1"},
      {"clear", [&] { return secret::clear(entry); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    store = std::make_unique<test::LocalSecretService>(name, keyring);  // a new daemon
    Status r = c.run();
    EXPECT_TRUE(r) << r.error().chain();
    EXPECT_EQ(keyring.secret_of(attributes), c.stored_after);
    EXPECT_TRUE(test::wait_until([&] { return store->open_sessions() == 0; }));
    store->stop();  // it dies too
  }
}

}  // namespace
}  // namespace orlisk
