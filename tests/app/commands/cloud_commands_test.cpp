// The cloud credential commands: the stored address and model, the token in
// a private keyring entry of the test desktop, and the environment first.
#include "app/commands/cloud_commands.h"

#include <gtest/gtest.h>

#include "app/platform/secret.h"
#include "command_rig.h"
#include "core/settings_file.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;

bool keyring_answers(const CommandRig& rig) {
  return secret::lookup({rig.shell->tokens.service, rig.shell->tokens.user}).has_value();
}

TEST(CloudCommands, AddressAndModelAsStored) {
  struct Case {
    std::string url;
    std::string model;
    std::optional<std::string> stored_url;
    std::string stored_model;
  };
  const std::vector<Case> cases = {
      {" https://x/v1// ", " whisper-large ", "https://x/v1", "whisper-large"},
      {"http://127.0.0.1:9/v1/", "m", "http://127.0.0.1:9/v1", "m"},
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
  EXPECT_EQ(secret::lookup({rig.shell->tokens.service, rig.shell->tokens.user}).value(), "sk-1");
  // Absent, null or blank: the stored token stays.
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}}), true);
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}, {"token", nullptr}}), true);
  EXPECT_EQ(token_set({{"url", "https://x"}, {"model", ""}, {"token", "  "}}), true);
  EXPECT_EQ(secret::lookup({rig.shell->tokens.service, rig.shell->tokens.user}).value(), "sk-1");
  // A token the program could never send is refused and nothing changes.
  EXPECT_EQ(rig.call_text("set_cloud_credentials",
                          {{"url", "https://other"}, {"model", ""}, {"token", "sk\x01x"}}),
            "ERR:personal token contains a control character");
  EXPECT_EQ(rig.live_config().api_base_url, "https://x");

  EXPECT_EQ(json::parse(rig.call_text("clear_cloud_token"))["token_set"], false);
  EXPECT_EQ(json::parse(rig.call_text("clear_cloud_token"))["token_set"], false);  // none: fine
}

}  // namespace
}  // namespace orlisk
