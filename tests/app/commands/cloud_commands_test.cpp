// The cloud credential commands: the stored address and model, the token in
// a private keyring entry of the test desktop, and the environment first.
#include "app/commands/cloud_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "app/platform/secret.h"
#include "command_rig.h"
#include "core/settings_file.h"
#include "support/app_runner.h"
#include "support/env_var.h"
#include "support/local_secret_service.h"
#include "support/silent_secret_service.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;

bool keyring_answers(const CommandRig& rig) {
  return secret::lookup({rig.program->tokens.service, rig.program->tokens.user}).has_value();
}

TEST(CloudCommands, AddressAndModelAsStored) {
  struct Case {
    std::string url;
    std::string model;
    std::optional<std::string> stored_url;
    std::string stored_model;
  };
  const std::vector<Case> cases = {
      // The version goes: the clients add "/v1/..." themselves, so the
      // address as services document it and the bare base are one address.
      {" https://x/v1// ", " whisper-large ", "https://x", "whisper-large"},
      {"http://127.0.0.1:9/v1/", "m", "http://127.0.0.1:9", "m"},
      {"https://x/proxy/V1", "m", "https://x/proxy", "m"},
      {"https://x/v2", "m", "https://x/v2", "m"},
      {"https://x/v10", "m", "https://x/v10", "m"},
      {"HTTPS://x.example/V1", "m", "HTTPS://x.example", "m"},
      {"", "", std::nullopt, "whisper-1"},
      {"   ", " \t ", std::nullopt, "whisper-1"},
      {"///", "m", std::nullopt, "m"},
      {" / / ", "m", std::nullopt, "m"},
  };
  CommandRig rig;
  rig.start_engine();
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.url + "'");
    auto r = rig.call("set_cloud_credentials", {{"url", c.url}, {"model", c.model}});
    ASSERT_TRUE(r) << r.error();
    json reply = json::parse(r->text());
    EXPECT_EQ(reply["url"], c.stored_url ? json(*c.stored_url) : json(nullptr));
    EXPECT_EQ(reply["model"], c.stored_model);
    EXPECT_EQ(rig.live_config().api_base_url, c.stored_url);
    EXPECT_EQ(rig.live_config().cloud_model, c.stored_model);
    auto saved = load_config_from(rig.config_file());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->api_base_url, c.stored_url);
    EXPECT_EQ(rig.router->cloud().base_url(), c.stored_url);
    EXPECT_EQ(rig.call_text("get_cloud_status"), r->text());
  }
}

// A line feed pasted into the address was stored, and every dictation then
// failed with "URL using bad/illegal format"; "ftp://x" and "https://" were
// stored with the token beside them and failed only at a dictation; an
// address without a scheme ("api.example.com") was stored and sent by plain
// http, the token in the clear. Such an address is refused with a clear
// text and nothing changes, the token and the settings file included.
TEST(CloudCommands, AnAddressTheClientsCannotSendToIsRefused) {
  CommandRig rig;
  test::EnvVar env("STT_PROXY_TOKEN", "   ");  // blank: the keyring decides
  rig.start_engine();
  ASSERT_TRUE(rig.call("set_cloud_credentials", {{"url", "https://ok.example"}, {"model", "m"}}));
  const std::string blank = "ERR:cloud address contains a space or a control character";
  const std::string no_scheme = "ERR:cloud address does not start with https:// or http://";
  const std::string scheme = "ERR:cloud address scheme is not http or https";
  const std::string no_host = "ERR:cloud address has no host";
  struct Case {
    std::string url, reply;
  };
  const std::vector<Case> refused = {
      {"https://stt.example/v1\nX", blank},    {"https://stt.example\n/v1", blank},
      {"https://stt .example", blank},         {"https://stt.example/\tv1", blank},
      {"https://stt.example/\x7f", blank},     {"https://stt.example/\u00a0x", blank},
      {"https://stt.example/\u2028x", blank},  {"https://stt.\u0085example", blank},
      {"api.example.com", no_scheme},          {"127.0.0.1:18611/v1", no_scheme},
      {"localhost:8080", no_scheme},           {"ftp.example.com", no_scheme},
      {"ftp://x", scheme},                     {"file:///etc/v1", scheme},
      {"https://", no_host},
      {" http:// ", no_host},                  {"https://user@/v1", no_host},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.url));
    EXPECT_EQ(rig.call_text("set_cloud_credentials",
                            {{"url", c.url}, {"model", "other"}, {"token", "sk-never-stored"}}),
              c.reply);
    EXPECT_EQ(rig.live_config().api_base_url, "https://ok.example");
    EXPECT_EQ(rig.live_config().cloud_model, "m");
    EXPECT_EQ(rig.router->cloud().base_url(), "https://ok.example");
    EXPECT_EQ(json::parse(rig.call_text("get_cloud_status"))["token_set"], false);
    auto saved = load_config_from(rig.config_file());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->api_base_url, "https://ok.example");
    EXPECT_EQ(saved->cloud_model, "m");
  }
  // Blanks and line breaks around the address are trimmed, not refused.
  auto r = rig.call("set_cloud_credentials", {{"url", " \n https://stt.example/v1/ \t"}, {"model", "m"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(json::parse(r->text())["url"], "https://stt.example");
}

TEST(CloudCommands, TheEnvironmentTokenComesFirstAndIsNeverCleared) {
  CommandRig rig;
  test::EnvVar env("STT_PROXY_TOKEN", "sk-from-env");
  EXPECT_EQ(rig.call_text("get_cloud_status"),
            R"({"url":null,"model":"whisper-1","token_set":true,"quality_mode":false})");
  if (!keyring_answers(rig)) GTEST_SKIP() << "no Secret Service; run under scripts/with-desktop";
  EXPECT_EQ(json::parse(rig.call_text("clear_cloud_token"))["token_set"], true);
}

TEST(CloudCommands, TokenGoesToTheKeyringTrimmedAndStaysUntilCleared) {
  CommandRig rig;
  test::EnvVar env("STT_PROXY_TOKEN", "   ");  // blank: the keyring decides
  if (!keyring_answers(rig)) GTEST_SKIP() << "no Secret Service; run under scripts/with-desktop";
  auto token_set = [&](const json& args) {
    return json::parse(rig.call_text("set_cloud_credentials", args))["token_set"];
  };
  EXPECT_EQ(json::parse(rig.call_text("get_cloud_status"))["token_set"], false);
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}, {"token", "  sk-1\n"}}), true);
  EXPECT_EQ(secret::lookup({rig.program->tokens.service, rig.program->tokens.user}).value(), "sk-1");
  // Absent, null or blank: the stored token stays.
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}}), true);
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}, {"token", nullptr}}), true);
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}, {"token", "  "}}), true);
  EXPECT_EQ(secret::lookup({rig.program->tokens.service, rig.program->tokens.user}).value(), "sk-1");
  // A token the program could never send is refused and nothing changes.
  EXPECT_EQ(rig.call_text("set_cloud_credentials",
                          {{"url", "https://other"}, {"model", ""}, {"token", "sk\x01x"}}),
            "ERR:personal token contains a control character");
  EXPECT_EQ(rig.live_config().api_base_url, "https://x");

  EXPECT_EQ(json::parse(rig.call_text("clear_cloud_token"))["token_set"], false);
  EXPECT_EQ(json::parse(rig.call_text("clear_cloud_token"))["token_set"], false);  // none: fine
}

// With the keyring daemon gone, each look of set_cloud_credentials into the
// store ends at its time limit with a text that says so, nothing is changed,
// and the commands sent after it answer meanwhile instead of waiting behind
// it.
TEST(CloudCommands, AKeyringThatNeverAnswersIsGivenUpWhileTheOtherCommandsAnswer) {
  using namespace std::chrono_literals;
  CommandRig rig;
  test::SilentSecretService silent;
  rig.program->tokens.keyring_limit = 2000ms;
  std::mutex mu;
  std::vector<std::string> replies;  // guarded by mu, in the order they came
  auto send = [&](const std::string& name, const json& args) {
    shell::CommandCall call = test::make_call(name, args);
    call.reply = shell::CommandReply(name, [&mu, &replies, name](shell::CommandResult r) {
      std::lock_guard lock(mu);
      replies.push_back(name + " " + (r ? std::string("ok") : "ERR:" + r.error()));
    });
    ASSERT_TRUE(dispatch_command(rig.program, std::move(call)));
  };
  send("set_cloud_credentials", {{"url", "https://stt.example"}, {"model", "m"}, {"token", "sk-1"}});
  ASSERT_TRUE(test::wait_until([&] { return silent.calls() > 0; }));  // the store is asked
  send("get_settings", json::object());
  send("list_history", json::object());
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(mu);
    return replies.size() == 3;
  }));
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(replies, (std::vector<std::string>{
                           "get_settings ok", "list_history ok",
                           "set_cloud_credentials ERR:хранилище паролей не ответило за 2 с: ключ, "
                           "возможно, не сохранён"}));
  }
  EXPECT_EQ(rig.live_config().api_base_url, std::nullopt);
  EXPECT_EQ(rig.live_config().cloud_model, "whisper-1");

  rig.program->tokens.keyring_limit = 300ms;
  EXPECT_EQ(json::parse(rig.call_text("get_cloud_status"))["token_set"], false);
  EXPECT_EQ(rig.call_text("clear_cloud_token"),
            "ERR:хранилище паролей не ответило за 300 мс: ключ, возможно, не удалён");
}

// A store that was only slow (a daemon stopped while it wrote the item, then
// resumed) carries out the change after the command gave up on it: the
// reply says the key may not have been saved or removed, never that it was
// not, and the next status shows what the store holds.
TEST(CloudCommands, AChangeGivenUpAtTheLimitMayStillBeMadeAndTheNextStatusShowsIt) {
  using namespace std::chrono_literals;
  CommandRig rig;
  test::EnvVar env("STT_PROXY_TOKEN", "   ");  // blank: the keyring decides
  test::Keyring keyring;
  test::LocalSecretService store(test::private_bus_name("SlowSecrets"), keyring);
  test::EnvVar to_store("SECRET_SERVICE_BUS_NAME", store.name());
  rig.program->tokens.keyring_limit = 1000ms;
  auto token_set = [&] { return json::parse(rig.call_text("get_cloud_status"))["token_set"]; };
  const test::Keyring::Attributes entry = {{"service", rig.program->tokens.service},
                                           {"user", rig.program->tokens.user}};
  struct Case {
    const char* method;  // the call the store is slow to answer
    std::function<std::string()> change;
    std::string reply;
    bool token_set_after;
  };
  const Case cases[] = {
      {"CreateItem",
       [&] {
         return rig.call_text(
             "set_cloud_credentials",
             {{"url", "https://stt.example"}, {"model", "m"}, {"token", "sk-late"}});
       },
       "ERR:хранилище паролей не ответило за 1 с: ключ, возможно, не сохранён", true},
      {"Delete", [&] { return rig.call_text("clear_cloud_token"); },
       "ERR:хранилище паролей не ответило за 1 с: ключ, возможно, не удалён", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    store.hold(c.method);  // the store stops once the change reaches it
    EXPECT_EQ(c.change(), c.reply);
    ASSERT_GT(store.held(), 0);
    store.resume();  // and resumes: the change is made
    EXPECT_EQ(keyring.secret_of(entry).has_value(), c.token_set_after);
    EXPECT_EQ(token_set(), c.token_set_after);
  }
  // Every session is ended, those of the calls given up too.
  EXPECT_TRUE(test::wait_until([&] { return store.open_sessions() == 0; }));
}

}  // namespace
}  // namespace orlisk
