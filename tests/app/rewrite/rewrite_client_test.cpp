/*
 * These tests drive the client that sends dictated text to a chat-completions service and returns
 * either the rewritten text or, on any failure tested here, the original. A request first has to
 * pass the gates, then the reply is parsed, cleaned and checked for length, and only a concurrency
 * refusal is tried again. Most tests use Fixture, which joins a scripted local server to a client
 * with recorded sleeps; the later ones run a server with a handler of their own to send hostile or
 * oversized replies. Log lines are captured to check what a failure reports.
 */
#include "app/rewrite/rewrite_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/rewrite/rewrite_prompts.h"
#include "support/gzip_bomb.h"
#include "support/log_capture.h"
#include "support/http_server.h"
#include "support/script_http_server.h"

namespace orlisk {
namespace {

using std::chrono::milliseconds;
using test::ScriptedReply;
using test::ScriptHttpServer;

constexpr const char* kTokenVar = "ORLISK_TEST_REWRITE_TOKEN";
constexpr const char* kToken = "sk-rewrite-51c0";
// The word count matters: the gate tests set a minimum of eight words against this text.
const std::string kEightWords = "ну короче я хотел сказать что это работает";

// An address that never changes, for the tests of one request.
RewriteClient::BaseAddress fixed(std::optional<std::string> base) {
  // The lambda owns its string and returns a copy on each call, so the client can ask for the
  // address repeatedly.
  return [base = std::move(base)] { return base; };
}

// Builds the smallest reply the client accepts: one choice whose message carries the content.
// Serialising through the JSON library also escapes quotes and control characters, which the
// control-character test relies on.
std::string answer(std::string_view content) {
  nlohmann::json j = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
  return j.dump();
}

struct Fixture {
  explicit Fixture(bool with_base = true, bool with_token = true, std::string suffix = "/") {
    std::random_device rd;
    CloudClientOptions opts;
    // The random number gives each fixture a service name of its own, so with the variable unset
    // no stored token should turn up in its place.
    opts.token = {kTokenVar, "com.orlisk.test.rewrite." + std::to_string(rd()), "stt_proxy_token"};
    // Delays are recorded instead of slept, which keeps the retry tests fast and lets them compare
    // exact waits. The callback holds this, so a Fixture must not be copied or moved.
    opts.test_sleep = [this](milliseconds d) { sleeps.push_back(d.count()); };
    if (with_token) {
      setenv(kTokenVar, kToken, 1);
    } else {
      unsetenv(kTokenVar);
    }
    client = std::make_unique<RewriteClient>(
        fixed(with_base ? std::optional<std::string>(server.base_url() + suffix) : std::nullopt),
        opts);
  }
  std::string rewrite(std::string_view text, RewriteStyle style = RewriteStyle::Casual,
                      std::string_view model = "gpt-5-nano") {
    // The gates are open here: rewriting is on, strict offline is off and the minimum is three
    // words. Texts passed through this helper need at least three words to reach the server.
    return client->maybe_rewrite(text, style, true, false, 3, model);
  }
  // The server is declared before the client, so it is already running when the constructor body
  // asks for its address and it outlives the client on destruction.
  ScriptHttpServer server;
  std::vector<long> sleeps;
  std::unique_ptr<RewriteClient> client;
};

TEST(RewritePrompts, LinesAndSizes) {
  // Sizes are in bytes, and a Cyrillic letter takes two in UTF-8. The line-ending counts matter
  // too: the casual prompt uses bare \n, while the business one pairs each of its 13 \n with a \r.
  // An editor that normalises line endings would break this.
  EXPECT_EQ(kCasualRewritePrompt.size(), 3265u);
  EXPECT_EQ(std::count(kCasualRewritePrompt.begin(), kCasualRewritePrompt.end(), '\n'), 26);
  EXPECT_EQ(kCasualRewritePrompt.find('\r'), std::string_view::npos);
  EXPECT_TRUE(kCasualRewritePrompt.ends_with("без комментариев.\n"));
  EXPECT_EQ(kBusinessRewritePrompt.size(), 2108u);
  EXPECT_EQ(std::count(kBusinessRewritePrompt.begin(), kBusinessRewritePrompt.end(), '\n'), 13);
  EXPECT_EQ(std::count(kBusinessRewritePrompt.begin(), kBusinessRewritePrompt.end(), '\r'), 13);
  EXPECT_TRUE(kBusinessRewritePrompt.ends_with("без комментариев.\r\n"));
}

TEST(RewriteClient, GatesAskNothing) {
  struct Case {
    const char* name;
    bool enabled;
    bool strict_offline;
    RewriteStyle style;
    std::uint16_t min_words;
    std::string text;
    std::size_t requests;
  };
  const std::string seven = "ну я хотел сказать что это работает";
  const Case cases[] = {
      {"switched off", false, false, RewriteStyle::Casual, 1, kEightWords, 0},
      {"strict offline", true, true, RewriteStyle::Casual, 1, kEightWords, 0},
      {"verbatim profile", true, false, RewriteStyle::Verbatim, 1, kEightWords, 0},
      {"seven words of eight", true, false, RewriteStyle::Casual, 8, seven, 0},
      {"eight words of eight", true, false, RewriteStyle::Casual, 8, kEightWords, 1},
      {"line breaks split words", true, false, RewriteStyle::Business, 8,
       "ну\nкороче я хотел\tсказать что это работает", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // A reply is queued even where no request is expected, so a request that slipped through a
    // gate would change the returned text as well as the count.
    f.server.push({200, answer("Переписано.")});
    std::string out =
        f.client->maybe_rewrite(c.text, c.style, c.enabled, c.strict_offline, c.min_words, "gpt-5-nano");
    EXPECT_EQ(f.server.requests().size(), c.requests);
    EXPECT_EQ(out, c.requests ? "Переписано." : c.text);
  }
}

TEST(RewriteClient, NoBaseOrNoTokenAsksNothingAndLogsNothing) {
  // A missing address or token counts as "not set up" rather than as a failure, hence the silent
  // log. Elsewhere a failed rewrite leaves warnings.
  for (auto [base, token] : {std::pair{false, true}, std::pair{true, false}}) {
    SCOPED_TRACE(base);
    test::LogCapture logs;
    Fixture f(base, token);
    EXPECT_EQ(f.rewrite(kEightWords), kEightWords);
    EXPECT_TRUE(f.server.requests().empty());
    EXPECT_TRUE(logs.lines().empty());
  }
}

// An address kept with its version, as services document it, reaches the
// same path: the client adds "/v1/..." itself.
TEST(RewriteClient, AnAddressEndingInItsVersionIsReadWithoutIt) {
  // The version is recognised in either case and with or without a closing slash. Kept as it is,
  // "/v1" would lead to "/v1/v1/chat/completions".
  for (std::string suffix : {"/v1", "/v1/", "/V1"}) {
    SCOPED_TRACE(suffix);
    Fixture f(true, true, suffix);
    f.server.push({200, answer("Готово.")});
    EXPECT_EQ(f.rewrite(kEightWords), "Готово.");
    ASSERT_EQ(f.server.requests().size(), 1u);
    EXPECT_EQ(f.server.requests()[0].target, "/v1/chat/completions");
  }
}

TEST(RewriteClient, RequestBodyAndHeaders) {
  Fixture f;
  // The blanks and the line break around the answer must be trimmed from the result.
  f.server.push({200, answer("  Ну, я хотел сказать, что это работает.\n")});
  EXPECT_EQ(f.rewrite("я хотел сказать что это работает"), "Ну, я хотел сказать, что это работает.");
  auto reqs = f.server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/v1/chat/completions");
  EXPECT_EQ(reqs[0].header("content-type"), "application/json");
  EXPECT_EQ(reqs[0].header("authorization"), std::string("Bearer ") + kToken);
  // The body is compared byte for byte, so key order counts. The ordered JSON type keeps "role"
  // before "content", where the default type would sort them alphabetically.
  nlohmann::ordered_json expected_messages = {
      {{"role", "system"}, {"content", kCasualRewritePrompt}},
      {{"role", "user"}, {"content", "я хотел сказать что это работает"}}};
  std::string expected = R"({"model":"gpt-5-nano","messages":)" + expected_messages.dump() + "}";
  EXPECT_EQ(reqs[0].body, expected);
}

TEST(RewriteClient, TemperatureOnlyForOtherModels) {
  struct Case {
    std::string model;
    bool temperature;
  };
  // The temperature is left out only when the name starts with "gpt-5" in exact lower case.
  // "GPT-5-mini" fails on case and "my-gpt-5" on position, so both get it.
  const Case cases[] = {{"gpt-5-nano", false}, {"gpt-5", false}, {"GPT-5-mini", true},
                        {"gpt-4o-mini", true}, {"my-gpt-5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::string body = chat_request_body(c.model, "sys", "text");
    EXPECT_TRUE(body.starts_with(R"({"model":")" + c.model + R"(","messages":[{"role":"system","content":"sys"},{"role":"user","content":"text"}])"));
    EXPECT_EQ(body.ends_with(R"(,"temperature":0.2})"), c.temperature);
  }
}

TEST(RewriteClient, BusinessStyleSendsTheBusinessPrompt) {
  Fixture f;
  f.server.push({200, answer("Готово.")});
  f.rewrite(kEightWords, RewriteStyle::Business);
  auto body = nlohmann::json::parse(f.server.requests().at(0).body);
  EXPECT_EQ(body["messages"][0]["content"], std::string(kBusinessRewritePrompt));
}

TEST(RewriteClient, AnswerCheckAndFallback) {
  // An answer may be at most twice as long as the dictated text, so ten characters allow twenty;
  // the first two cases sit on either side of that limit. Three words just satisfy the helper's
  // minimum.
  const std::string ten = "раз два тр";  // 10 characters, 3 words
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::string result;
    std::string rejected;  // the "LLM response rejected" / "LLM rewrite failed" error
  };
  const Case cases[] = {
      {"twenty characters", {200, answer("Раз, два, три! Ура!!")}, "Раз, два, три! Ура!!", ""},
      {"twenty-one characters", {200, answer("Раз, два, три! Ура!!!")}, ten, "LLM response too long"},
      {"blank answer", {200, answer(" \n ")}, ten, "empty LLM response"},
      {"no choices", {200, R"({"choices":[]})"}, ten, "empty LLM response"},
      {"choices missing", {200, R"({"id":"x"})"}, ten, "failed to parse LLM response"},
      {"content missing", {200, R"({"choices":[{"message":{"role":"assistant"}}]})"}, ten,
       "failed to parse LLM response"},
      {"not JSON", {200, "oops", "text/plain"}, ten, "failed to parse LLM response"},
      {"401", {401, R"({"error":{"code":"invalid_token"}})"}, ten, "cloud auth token rejected"},
      {"upload refusal is not retried", {400, R"({"error":{"code":"audio_rejected"}})"}, ten,
       "cloud rejected the audio upload"},
      {"plain HTTP error", {500, "boom", "text/plain"}, ten, "cloud HTTP 500: boom"},
      {"no answer", {.drop = true}, ten, "LLM HTTP request failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture logs;
    Fixture f;
    f.server.push(c.reply);
    EXPECT_EQ(f.rewrite(ten), c.result);
    // One request and no sleep in every case: bad answers, HTTP errors and dropped connections
    // fall back at once.
    EXPECT_EQ(f.server.requests().size(), 1u);
    EXPECT_TRUE(f.sleeps.empty());
    if (c.rejected.empty()) {
      EXPECT_TRUE(logs.lines().empty());
      continue;
    }
    auto warnings = logs.lines();
    ASSERT_EQ(warnings.size(), 2u);
    // The two kinds of failure are worded differently. An answer that was read but found empty or
    // too long is "rejected", while transport, HTTP and parsing errors are a "failed" rewrite.
    // Both are followed by the same closing line about using the original text.
    const bool validation = c.rejected == "LLM response too long" || c.rejected == "empty LLM response";
    EXPECT_NE(warnings[0].find(validation ? "LLM response rejected" : "LLM rewrite failed"), std::string::npos);
    EXPECT_NE(warnings[0].find(c.rejected), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("attempt=0"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("LLM rewrite failed; using original text"), std::string::npos);
    for (const auto& line : warnings) EXPECT_EQ(line.find(kToken), std::string::npos);
  }
}

TEST(RewriteClient, ConcurrencyRefusalsAreRetriedTwice) {
  const std::string busy = R"({"error":{"code":"too_many_concurrent_requests"}})";
  {
    test::LogCapture logs;
    Fixture f;
    // Three refusals use up the first attempt and both retries. The waits double from 150 to 300
    // ms, and attempts are numbered from zero, so the last one is logged as attempt=2.
    for (int i = 0; i < 3; ++i) f.server.push({429, busy});
    EXPECT_EQ(f.rewrite(kEightWords), kEightWords);
    EXPECT_EQ(f.server.requests().size(), 3u);
    EXPECT_EQ(f.sleeps, (std::vector<long>{150, 300}));
    // The trailing space matters: it leaves out the closing line "LLM rewrite failed; using
    // original text", so only the line with the error is counted.
    auto failed = logs.matching("LLM rewrite failed ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("attempt=2"), std::string::npos);
  }
  {
    Fixture f;
    // A single refusal followed by an answer costs one wait and still yields the rewritten text.
    f.server.push({429, busy});
    f.server.push({200, answer("Ну, короче, я хотел сказать, что это работает.")});
    EXPECT_EQ(f.rewrite(kEightWords), "Ну, короче, я хотел сказать, что это работает.");
    EXPECT_EQ(f.sleeps, (std::vector<long>{150}));
  }
}

TEST(ValidateRewrite, CountsCharactersNotBytes) {
  // "ёж" has two characters, so four are allowed: "ёжик" just fits and "ёжики" has one too many.
  // Setting the 8 bytes of "ёжик" against a limit of four would wrongly refuse it.
  EXPECT_TRUE(validate_rewrite("ёж", "ёжик"));
  auto r = validate_rewrite("ёж", "ёжики");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "LLM response too long");
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// The dictated text never follows a redirect; the original text is used.
TEST(RewriteClient, RedirectsAreNotFollowed) {
  ScriptHttpServer elsewhere;
  // Searching from the end finds the colon before the port, not the one after "http", so this
  // holds a piece such as ":8080".
  const std::string port = elsewhere.base_url().substr(elsewhere.base_url().rfind(':'));
  // The targets differ from the first server in host name, in port alone, and in scheme, so no
  // kind of redirect gets an exception.
  for (const std::string& location :
       {"http://localhost" + port + "/v1/chat/completions",
        elsewhere.base_url() + "/v1/chat/completions",
        "https://127.0.0.1" + port + "/v1/chat/completions"}) {
    SCOPED_TRACE(location);
    test::LogCapture logs;
    Fixture f;
    f.server.push({.status = 307, .body = "", .content_type = "text/plain", .drop = false,
                   .headers = {{"Location", location}}});
    EXPECT_EQ(f.rewrite(kEightWords), kEightWords);
    auto failed = logs.matching("LLM rewrite failed ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("LLM HTTP request failed: redirect refused (HTTP 307)"),
              std::string::npos)
        << failed[0];
  }
  // The second server lives outside the loop, so this one check covers the three redirects: the
  // dictated text never arrived there.
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(RewriteClient, EchoedTokenAndForgedLinesStayOutOfTheLog) {
  // The error body holds what a log must not repeat as it stands: the caller's token, a line break
  // followed by a made-up log entry, a terminal escape sequence, and 1 MiB of filler.
  test::TestHttpServer echo([](const test::HttpRequest& req, test::HttpConnection& c) {
    c.respond(500, "sent " + req.header("Authorization") + "\n2026 ERROR forged\x1b[2J" +
                       std::string(1u << 20, 'x'),
              {"Content-Type: text/plain"});
  });
  std::random_device rd;
  CloudClientOptions opts;
  opts.token = {kTokenVar, "com.orlisk.test.rewrite." + std::to_string(rd()), "stt_proxy_token"};
  setenv(kTokenVar, kToken, 1);
  RewriteClient client(fixed(echo.url("")), opts);
  test::LogCapture logs;
  EXPECT_EQ(client.maybe_rewrite(kEightWords, RewriteStyle::Casual, true, false, 3, "gpt-5-nano"),
            kEightWords);
  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("cloud HTTP 500: sent Bearer ***\\n2026 ERROR forged\\u{1b}[2J"),
            std::string::npos)
      << lines[0];
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // The quoted body has to be cut short, since its filler alone is over a million characters.
    EXPECT_LT(line.size(), 1000u);
  }
}

TEST(RewriteClient, ControlCharactersAreRemovedFromTheAnswer) {
  Fixture f;
  // The zero byte is added as a std::string because inside the literal it would end the text
  // early.
  const std::string content =
      "Ну\x1b[31m, короче\x07, я хотел\x03 сказать" + std::string(1, '\0') + ", что это работает.";
  f.server.push({200, answer(content)});
  // Only the control characters go. The printable rest of the colour sequence, "[31m", stays in
  // the text.
  EXPECT_EQ(f.rewrite(kEightWords), "Ну[31m, короче, я хотел сказать, что это работает.");
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// A gzip body of 4 MB that unpacks to 4 GiB, with its length announced or
// not, and a plain body past the cap: the request fails with the cap's
// text and the dictated text is used. A compressed answer within the cap
// is read as before.
TEST(RewriteClient, AnswersPastTheCapAreRefusedAfterDecoding) {
  const test::GzipBomb bomb;
  // One byte over the limit is enough to be refused, which fixes the exact boundary.
  const std::string plain_past_cap(kRewriteAnswerCap + 1, 'x');
  const std::string gzipped_answer = test::gzip(answer("Ну, короче, я хотел сказать, что это работает."));
  struct Case {
    const char* name;
    // Each responder refers to the bodies built above, so these must outlive the server that calls
    // it.
    std::function<void(test::HttpConnection&)> respond;
    bool rewritten;
  };
  const Case cases[] = {
      {"gzip bomb with length", [&](test::HttpConnection& c) { (void)bomb.answer(c, 200, true); },
       false},
      {"gzip bomb until close", [&](test::HttpConnection& c) { (void)bomb.answer(c, 200, false); },
       false},
      {"plain past the cap",
       [&](test::HttpConnection& c) { c.respond(200, plain_past_cap, {"Content-Type: text/plain"}); },
       false},
      {"gzip within the cap",
       [&](test::HttpConnection& c) {
         // The compressed reply proves that gzip is really decoded. Without this case, a client
         // that refused compressed answers altogether would pass the two bomb cases.
         c.respond(200, gzipped_answer, {"Content-Type: application/json", "Content-Encoding: gzip"});
       },
       true},
  };
  std::random_device rd;
  CloudClientOptions opts;
  opts.token = {kTokenVar, "com.orlisk.test.rewrite." + std::to_string(rd()), "stt_proxy_token"};
  setenv(kTokenVar, kToken, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestHttpServer server(
        [&](const test::HttpRequest&, test::HttpConnection& conn) { c.respond(conn); });
    RewriteClient client(fixed(server.url("")), opts);
    test::LogCapture logs;
    const std::string out =
        client.maybe_rewrite(kEightWords, RewriteStyle::Casual, true, false, 3, "gpt-5-nano");
    if (c.rewritten) {
      EXPECT_EQ(out, "Ну, короче, я хотел сказать, что это работает.");
      continue;
    }
    EXPECT_EQ(out, kEightWords);
    auto failed = logs.matching("LLM rewrite failed ");
    ASSERT_EQ(failed.size(), 1u);
    // The message names the limit and not the size received, so it reads the same whether or not a
    // length was announced.
    EXPECT_NE(failed[0].find("LLM HTTP request failed: answer larger than 2097152 bytes"),
              std::string::npos)
        << failed[0];
    // An oversized answer is not asked for again; a retry would only repeat the download.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

}  // namespace
}  // namespace orlisk
