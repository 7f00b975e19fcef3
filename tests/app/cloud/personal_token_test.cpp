/*
 * Checks where the personal cloud token comes from and which base addresses can be used with it.
 * The environment variable is read first and the keyring after it, and both values are trimmed.
 * request_credentials joins the token with the normalized base address. The variable belongs to
 * the whole process and stays as a test leaves it, so each test sets or unsets it before loading a
 * token.
 */
#include "app/cloud/personal_token.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/platform/secret.h"
#include "support/log_capture.h"

namespace orlisk {
namespace {

// The program's own variable, with a keyring entry no other test uses.
TokenSource private_entry() {
  // The random part of the service name makes a separate entry for each call, so leftovers from
  // another run are not found.
  std::random_device rd;
  return {"STT_PROXY_TOKEN", "com.orlisk.test.token." + std::to_string(rd()), "stt_proxy_token"};
}

// Skips the test when no unlocked keyring answers on the session bus
// (the test desktop of scripts/with-desktop provides one).
#define REQUIRE_KEYRING(source)                                                          \
  do {                                                                                   \
    if (!secret::lookup({(source).service, (source).user})) {                            \
      GTEST_SKIP() << "no Secret Service on the session bus; run under scripts/with-desktop"; \
    }                                                                                    \
  } while (0)

// Clears the entry whenever a test ends, also after a failed ASSERT or a skip. The result is
// ignored because the test may never have stored anything.
struct KeyringEntry {
  TokenSource source = private_entry();
  ~KeyringEntry() { (void)secret::clear({source.service, source.user}); }
};

TEST(PersonalToken, EnvironmentComesFirstAndIsTrimmed) {
  KeyringEntry e;
  setenv("STT_PROXY_TOKEN", "  sk-env \n", 1);
  EXPECT_EQ(load_personal_token(e.source), "sk-env");
  EXPECT_TRUE(has_personal_credentials("http://127.0.0.1:9", e.source));
}

TEST(PersonalToken, BlankEnvironmentFallsBackToTheKeyring) {
  KeyringEntry e;
  // GTEST_SKIP returns from the function it stands in, so this check has to be a macro. The entry
  // is still absent here: a lookup that finds nothing counts as an answer, and only a failed one
  // skips.
  REQUIRE_KEYRING(e.source);
  setenv("STT_PROXY_TOKEN", "   ", 1);
  EXPECT_EQ(load_personal_token(e.source), std::nullopt);
  ASSERT_TRUE(store_personal_token("  sk-stored\n", e.source));
  EXPECT_EQ(load_personal_token(e.source), "sk-stored");
  // The keyring holds the trimmed token.
  EXPECT_EQ(secret::lookup({e.source.service, e.source.user}).value(), "sk-stored");
}

TEST(PersonalToken, StoredByAnotherToolIsFoundAndTrimmed) {
  KeyringEntry e;
  REQUIRE_KEYRING(e.source);
  unsetenv("STT_PROXY_TOKEN");
  // Writing through secret-tool bypasses store_personal_token and its trimming, so the blanks
  // really reach the keyring and the load has to remove them.
  std::string cmd = "printf '  sk-tool  ' | secret-tool store --label=test service '" +
                    e.source.service + "' user stt_proxy_token";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(load_personal_token(e.source), "sk-tool");
}

TEST(PersonalToken, StoreRefusesWhatCannotBeSent) {
  KeyringEntry e;
  REQUIRE_KEYRING(e.source);
  unsetenv("STT_PROXY_TOKEN");
  struct Case {
    std::string token;
    std::string error;
  };
  // Line breaks at the ends are trimmed, but one inside the token is refused. "\xc2\x85" is U+0085
  // in UTF-8, a control character that a check of ASCII bytes alone would miss. The literal is
  // split there because "def" would otherwise be read as more hex digits.
  const Case cases[] = {
      {"sk-abc\ndef", "personal token contains a control character"},
      {"sk-abc\x7f", "personal token contains a control character"},
      {"sk-abc\xc2\x85" "def", "personal token contains a control character"},
      {" \n ", "personal token is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    auto r = store_personal_token(c.token, e.source);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().outermost(), c.error);
    // The refusal must not repeat the token, not even its leading part, anywhere in the error
    // chain.
    EXPECT_EQ(r.error().chain().find("sk-abc"), std::string::npos);
    EXPECT_EQ(load_personal_token(e.source), std::nullopt);
  }
}

TEST(PersonalToken, DeleteRemovesAndToleratesAMissingEntry) {
  KeyringEntry e;
  REQUIRE_KEYRING(e.source);
  unsetenv("STT_PROXY_TOKEN");
  ASSERT_TRUE(store_personal_token("sk-gone", e.source));
  EXPECT_TRUE(delete_personal_token(e.source));
  EXPECT_EQ(load_personal_token(e.source), std::nullopt);
  EXPECT_TRUE(delete_personal_token(e.source));
}

TEST(PersonalToken, BaseAddressRules) {
  setenv("STT_PROXY_TOKEN", "sk-env", 1);
  // Nothing is ever written to this entry, since the token comes from the environment, so it needs
  // neither a cleanup nor a keyring.
  const TokenSource source = private_entry();
  struct Case {
    std::optional<std::string> base;
    bool usable;
    std::string normalized;
  };
  const Case cases[] = {
      {std::nullopt, false, ""},
      {"", false, ""},
      {" \t", false, ""},
      {"/", false, ""},
      {" /// ", false, ""},
      {"https://stt.example/", true, "https://stt.example"},
      {" https://stt.example/proxy// ", true, "https://stt.example/proxy"},
      // Stored before the address lost its version on saving: read without it.
      {"https://stt.example/v1", true, "https://stt.example"},
      {"https://stt.example/proxy/V1/ ", true, "https://stt.example/proxy"},
      {"/v1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.value_or("<none>"));
    EXPECT_EQ(has_personal_credentials(c.base, source), c.usable);
    EXPECT_EQ(normalized_base(c.base), c.normalized);
    auto creds = request_credentials(c.base, source);
    EXPECT_EQ(creds.has_value(), c.usable);
    if (creds) {
      EXPECT_EQ(creds->base, c.normalized);
      EXPECT_EQ(creds->token, "sk-env");
    } else {
      // The token is set in every row, so the only thing that can be lacking is the base address,
      // and the error names it.
      EXPECT_EQ(creds.error().message, "override base");
    }
  }
}

// Without a Secret Service the token is simply absent, with one warning
// for the whole run however often it is looked up.
void load_without_secret_service() {
  // Runs in the child process of the death test, so the changed bus address does not reach the
  // other tests.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orlisk-bus", 1);
  unsetenv("STT_PROXY_TOKEN");
  test::LogCapture logs;
  bool absent = true;
  // Each round asks for a different entry, so the single warning holds for the process and not
  // just for one entry.
  for (int i = 0; i < 3; ++i) absent = absent && !load_personal_token(private_entry()).has_value();
  const bool warned_once = logs.matching("failed to read STT token from keyring").size() == 1;
  // The parent sees only the exit code, so both results are folded into it: 0 needs no token in
  // any round and exactly one warning.
  std::exit(absent && warned_once ? 0 : 1);
}

TEST(PersonalTokenDeathTest, NoSecretServiceMeansNoToken) {
  // The threadsafe style runs the test binary again for the child. It starts without a bus
  // connection or an already spent warning from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(load_without_secret_service(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orlisk
