/*
 * Drives the cloud speech client against HTTP servers inside the test process and checks both
 * sides: what the server received, and what the caller and the log got back. A test usually queues
 * replies, calls transcribe_cloud, then reads the recorded requests. The fixture puts the token
 * into a process-wide environment variable and replaces the waits between retries by a list of
 * their lengths, so retry tests run without delay. Servers that must stall, echo or send oversized
 * bodies use a handler instead of queued replies. Several tests also require that the token
 * reaches neither an error nor a log line.
 */
#include "app/stt/cloud/cloud_stt.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/cloud/cloud_error.h"
#include "app/stt/cloud/cloud_form.h"
#include "core/cloud_address.h"
#include "support/gzip_bomb.h"
#include "support/log_capture.h"
#include "support/http_server.h"
#include "support/script_http_server.h"

namespace orlisk {
namespace {

using std::chrono::milliseconds;
using test::ScriptedReply;
using test::ScriptHttpServer;

constexpr const char* kTokenVar = "ORLISK_TEST_CLOUD_TOKEN";
constexpr const char* kToken = "sk-test-7f3a9c";

// A token source of its own: a private variable and a keyring entry no
// other test uses.
TokenSource private_source() {
  // The random number gives each call its own keyring entry, so a token stored on the machine
  // cannot be picked up when the variable is unset.
  std::random_device rd;
  return {kTokenVar, "com.orlisk.test.cloud." + std::to_string(rd()), "stt_proxy_token"};
}

// The server and the sleep list are declared before the client, so they exist when it is built and
// are destroyed after it. The sleep hook captures this, so a fixture must stay where it was
// constructed. The variable stays set afterwards; a test that needs it unset has to do that
// itself.
struct Fixture {
  explicit Fixture(LanguageHint hint = LanguageHint::Ru, std::optional<std::string> base = {},
                   std::string token = kToken) {
    setenv(kTokenVar, token.c_str(), 1);
    CloudClientOptions opts;
    opts.token = private_source();
    opts.test_sleep = [this](milliseconds d) { sleeps.push_back(d.count()); };
    // Without an explicit base the client talks to the fixture's own server. With one, that server
    // stays idle and the test supplies another.
    cloud = std::make_unique<CloudStt>(hint, base ? base : server.base_url(), "whisper-1", opts);
  }
  ScriptHttpServer server;
  std::vector<long> sleeps;
  std::unique_ptr<CloudStt> cloud;
};

const std::vector<std::int16_t> kSamples{1, -2, 300, -4000, 32767};

TEST(CloudStt, SendsFormWithWavModelLanguagePromptAndBearer) {
  Fixture f(LanguageHint::Ru);
  f.cloud->set_cloud_prompt("Kubernetes, gRPC");
  // The answer names no language, so the "ru" expected below comes from the hint. The bracketed
  // mark and the outer blanks must be gone from the text.
  f.server.push({200, R"({"text":"  [Music] Привет мир ","duration":1.2})"});
  auto t = f.cloud->transcribe_cloud(kSamples);
  ASSERT_TRUE(t) << t.error().chain();
  EXPECT_EQ(*t, (Transcript{"Привет мир", "ru", TranscriptSource::Cloud}));

  auto reqs = f.server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/v1/audio/transcriptions");
  EXPECT_EQ(reqs[0].header("authorization"), std::string("Bearer ") + kToken);
  auto parts = test::parse_multipart(reqs[0]);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].name, "file");
  EXPECT_EQ(parts[0].filename, "audio.wav");
  EXPECT_EQ(parts[0].content_type, "audio/wav");
  // The upload must be byte for byte what encode_wav gives; its header and sample layout are
  // checked by that function's own tests.
  EXPECT_EQ(parts[0].data, *encode_wav(kSamples));
  EXPECT_EQ(parts[1].name, "model");
  EXPECT_EQ(parts[1].data, "whisper-1");
  EXPECT_EQ(parts[2].name, "language");
  EXPECT_EQ(parts[2].data, "ru");
  EXPECT_EQ(parts[3].name, "prompt");
  EXPECT_EQ(parts[3].data, "Голосовое сообщение на русском языке. Kubernetes, gRPC");
}

TEST(CloudStt, OptionalPartsFollowTheHint) {
  struct Case {
    LanguageHint hint;
    std::vector<std::string> names;
    std::optional<std::string> language;
  };
  // No vocabulary is set, so neither hint yields a prompt part. Auto also drops the language part
  // and leaves the transcript's language empty. The names are compared in order, not as a set.
  const Case cases[] = {
      {LanguageHint::En, {"file", "model", "language"}, "en"},
      {LanguageHint::Auto, {"file", "model"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hint));
    Fixture f(c.hint);
    f.server.push({200, R"({"text":"hello"})"});
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->language, c.language);
    std::vector<std::string> names;
    for (const auto& p : test::parse_multipart(f.server.requests().at(0))) names.push_back(p.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST(CloudStt, ModelAndEndpointChangesReachLaterRequests) {
  Fixture f;
  ScriptHttpServer other;
  f.cloud->set_model("large-v3");
  // Both setters act on a client that already exists. The extra slashes must be dropped here as
  // they are for an address given to the constructor.
  f.cloud->set_cloud_endpoint(other.base_url() + "///");
  other.push({200, R"({"text":"ok"})"});
  ASSERT_TRUE(f.cloud->transcribe_cloud(kSamples));
  EXPECT_TRUE(f.server.requests().empty());
  auto reqs = other.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/v1/audio/transcriptions");
  EXPECT_EQ(test::parse_multipart(reqs[0]).at(1).data, "large-v3");
}

TEST(CloudStt, TrailingSlashesAndBlanksGiveTheSameUrl) {
  // "/v1" too: an address typed as services document it (".../v1") once
  // gave POST /v1/v1/audio/transcriptions, a 404 on every dictation.
  for (std::string suffix : {"", "/", "///", "/  ", "/v1", "/v1/"}) {
    SCOPED_TRACE(suffix);
    ScriptHttpServer server;
    // The address has to be known before the fixture is built, hence the separate server. The
    // leading blanks are there in each case, on top of the suffix under test.
    Fixture f(LanguageHint::Ru, "  " + server.base_url() + suffix);
    server.push({200, R"({"text":"ok"})"});
    ASSERT_TRUE(f.cloud->transcribe_cloud(kSamples));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v1/audio/transcriptions");
  }
}

TEST(CloudStt, EmptyRecordingSendsNothing) {
  Fixture f;
  // An empty recording is a success with empty text, not an error. No language is reported
  // although the fixture's hint is Ru, since nothing was recognised.
  auto t = f.cloud->transcribe_cloud({});
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (Transcript{"", std::nullopt, TranscriptSource::Cloud}));
  EXPECT_TRUE(f.server.requests().empty());
}

TEST(CloudStt, SizeCapRefusesBeforeSending) {
  Fixture f;
  // 13107179 samples make 13107179 * 2 + 44 = 26214402 bytes, one sample over the limit. No reply
  // is queued yet because the refusal must come before any connection.
  std::vector<std::int16_t> samples(13107179, 7);
  auto too_big = f.cloud->transcribe_cloud(samples);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message, "audio chunk 26214402 B exceeds 26214400 B limit");
  EXPECT_TRUE(f.server.requests().empty());

  // One sample fewer gives exactly 26214400 bytes, which must pass and arrive whole.
  samples.pop_back();
  f.server.push({200, R"({"text":"long"})"});
  auto ok = f.cloud->transcribe_cloud(samples);
  ASSERT_TRUE(ok) << ok.error().chain();
  auto parts = test::parse_multipart(f.server.requests().at(0));
  EXPECT_EQ(parts.at(0).data.size(), 26214400u);
}

TEST(CloudStt, RefusalsRetriesAndWaits) {
  const std::string quota = R"({"error":{"code":"quota_exceeded"}})";
  const std::string busy = R"({"error":{"code":"too_many_concurrent_requests"}})";
  const std::string rejected = R"({"error":{"code":"audio_rejected"}})";
  const std::string upstream = R"({"error":{"code":"upstream_error"}})";
  struct Case {
    const char* name;
    std::vector<ScriptedReply> replies;
    std::string error;                  // outermost message; "" = success
    std::optional<CloudError> kind;
    std::size_t requests;
    // Waits between attempts in milliseconds, as handed to the fixture's hook.
    std::vector<long> sleeps;
    std::size_t retry_warnings;
  };
  // Only two error codes lead to another attempt, three in all. A rejected upload waits 200 then
  // 400 ms and warns before each retry; too many concurrent requests waits 150 then 300 ms without
  // a warning. There is no wait after the third failure. A 429 alone is not enough: without a
  // known code it fails at once, showing the body. 502 counts as an upstream error even with an
  // HTML body, while the 500 here is recognised by its code.
  const Case cases[] = {
      {"quota", {{429, quota}}, "cloud monthly quota exceeded", CloudError::QuotaExceeded, 1, {}, 0},
      {"429 without code", {{429, "slow down", "text/plain"}}, "cloud HTTP 429: slow down", {}, 1, {}, 0},
      {"429 upstream", {{429, upstream}}, "cloud upstream error", CloudError::Upstream, 1, {}, 0},
      {"500 upstream", {{500, upstream}}, "cloud upstream error", CloudError::Upstream, 1, {}, 0},
      {"502", {{502, "<html>bad gateway</html>", "text/html"}}, "cloud upstream error", CloudError::Upstream, 1, {}, 0},
      {"401", {{401, R"({"reason":"bad token"})"}}, "cloud auth token rejected", CloudError::AuthRejected, 1, {}, 0},
      {"404 reason", {{404, R"({"reason":"nope"})"}}, R"(cloud HTTP 404: {"reason":"nope"})", {}, 1, {}, 0},
      {"400 other code", {{400, R"({"error":{"code":"bad_model"}})"}}, R"(cloud HTTP 400: {"error":{"code":"bad_model"}})", {}, 1, {}, 0},
      {"upload rejected thrice", {{400, rejected}, {400, rejected}, {400, rejected}},
       "cloud rejected the audio upload", CloudError::UploadRejected, 3, {200, 400}, 2},
      {"too many thrice", {{429, busy}, {429, busy}, {429, busy}},
       "too many concurrent cloud requests", CloudError::TooManyConcurrent, 3, {150, 300}, 0},
      {"upload rejected then ok", {{400, rejected}, {200, R"({"text":"ok"})"}}, "", {}, 2, {200}, 1},
      {"busy then quota", {{429, busy}, {429, quota}}, "cloud monthly quota exceeded", CloudError::QuotaExceeded, 2, {150}, 0},
      {"answer is not JSON", {{200, "<html>", "text/html"}}, "failed to parse cloud STT response", {}, 1, {}, 0},
      {"answer without text", {{200, R"({"txt":"x"})"}}, "failed to parse cloud STT response", {}, 1, {}, 0},
      {"no answer", {{.drop = true}}, "cloud STT HTTP request failed", {}, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing starts before the client is built and ends after it is gone, so lines from its
    // whole life are seen.
    test::LogCapture logs;
    Fixture f;
    // Replies are used up in order, one per attempt, so a retry gets the next one.
    for (const auto& r : c.replies) f.server.push(r);
    auto t = f.cloud->transcribe_cloud(kSamples);
    if (c.error.empty()) {
      ASSERT_TRUE(t) << t.error().chain();
    } else {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().outermost(), c.error);
      // An empty kind is checked as well: a plain HTTP status or an unreadable answer must not be
      // mistaken for one of the named cloud errors.
      EXPECT_EQ(cloud_error_kind(t.error()), c.kind);
      // One failure line per call, however many attempts it took; retries show up only in the
      // warnings counted below.
      EXPECT_EQ(logs.matching("cloud STT request failed").size(), 1u);
      EXPECT_EQ(t.error().chain().find(kToken), std::string::npos);
    }
    EXPECT_EQ(f.server.requests().size(), c.requests);
    EXPECT_EQ(f.sleeps, c.sleeps);
    EXPECT_EQ(logs.matching("cloud rejected audio upload; retrying").size(), c.retry_warnings);
    // Runs for the successful case too, since a retry that ends well also writes log lines.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  }
}

TEST(CloudStt, CredentialFailuresSendNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> base;  // nullopt: none configured
    std::string token;                // "" : unset
    std::string error;
  };
  // A base made only of blanks and slashes counts as none. A token of blanks counts as missing,
  // but one with a control character inside is reported separately, because a line break there
  // would split the Authorization header.
  const Case cases[] = {
      {"no base", std::nullopt, kToken, "override base"},
      {"blank base", "   ", kToken, "override base"},
      {"slash only", "/", kToken, "override base"},
      {"slashes only", " /// ", kToken, "override base"},
      {"no token", "SERVER", "", "personal token missing"},
      {"blank token", "SERVER", " \t ", "personal token missing"},
      {"pasted line break", "SERVER", "sk-abc\ndef", "personal token contains a control character"},
      {"tab inside", "SERVER", "sk-abc\tdef", "personal token contains a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHttpServer server;
    CloudClientOptions opts;
    opts.token = private_source();
    if (c.token.empty()) {
      unsetenv(kTokenVar);
    } else {
      setenv(kTokenVar, c.token.c_str(), 1);
    }
    std::optional<std::string> base = c.base;
    // The table is built before the server's port is known, so this word stands for its address.
    // An absent base compares unequal and stays absent.
    if (base == "SERVER") base = server.base_url();
    CloudStt cloud(LanguageHint::Ru, base, "whisper-1", opts);
    auto t = cloud.transcribe_cloud(kSamples);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, c.error);
    EXPECT_TRUE(server.requests().empty());
    // The query must agree with the refusal when the base or token is missing. For a token with a
    // control character the test makes no demand on it.
    if (c.error == "override base" || c.error == "personal token missing") {
      EXPECT_FALSE(cloud.has_personal_credentials());
    }
  }
}

TEST(CloudStt, TokenIsTrimmedBeforeSending) {
  // Only the outer white space goes, the trailing line break included; inside the token the same
  // character would be an error.
  Fixture f(LanguageHint::Ru, std::nullopt, std::string("  ") + kToken + " \n");
  f.server.push({200, R"({"text":"ok"})"});
  ASSERT_TRUE(f.cloud->transcribe_cloud(kSamples));
  EXPECT_EQ(f.server.requests().at(0).header("authorization"), std::string("Bearer ") + kToken);
}

TEST(CloudStt, OnlyHttpAndHttpsAreSpoken) {
  // The client accepts such an address when it is built. The refusal comes with the request, as a
  // failed transfer and not as an HTTP status.
  Fixture f(LanguageHint::Ru, "file:///etc");
  auto t = f.cloud->transcribe_cloud(kSamples);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(), "cloud STT HTTP request failed");
}

// An address stored without a scheme is sent as libcurl guesses it: by
// http, to the host and port written. The settings no longer take such an
// address, but one stored earlier keeps working as it did.
TEST(CloudStt, AnAddressWithoutASchemeIsSentByHttp) {
  ScriptHttpServer server;
  const std::string host_port = server.base_url().substr(std::string("http://").size());
  // Keeps the colon, so it can be put straight after another host name.
  const std::string port = host_port.substr(host_port.find(':'));
  for (const std::string& base : {host_port, host_port + "/v1", "localhost" + port}) {
    SCOPED_TRACE(base);
    // Shows that the check at entry and the client differ on purpose: the same address is refused
    // here and yet works below.
    Status entered = check_api_base(base);
    ASSERT_FALSE(entered);
    EXPECT_EQ(entered.error().message, kCloudAddressNoScheme);
    Fixture f(LanguageHint::Ru, base);
    server.push({200, R"({"text":"ok"})"});
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_TRUE(t) << t.error().chain();
    // The server is shared by the rounds and its list grows, so the newest request is the one to
    // look at.
    EXPECT_EQ(server.requests().back().target, "/v1/audio/transcriptions");
  }
}

// The settings' check reads an address as libcurl reads what the client
// sends (the base and "/v1/audio/transcriptions"): what the check takes,
// libcurl reads as http or https with the same host; what it refuses for
// its scheme, libcurl cannot send by http or https; what it refuses for
// naming no scheme, libcurl would never send by https.
TEST(CloudStt, TheSettingsReadTheSchemeAsTheNetworkLibraryDoes) {
  struct Read {
    bool parsed = false;
    std::string scheme, host;
  };
  auto curl_reads = [](const std::string& url) {
    Read read;
    CURLU* u = curl_url();
    // Guessing the scheme mirrors what a transfer does with an address that has none. Admitting
    // unsupported schemes lets the test see which scheme was read instead of a bare parse failure.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
        CURLUE_OK) {
      char* scheme = nullptr;
      char* host = nullptr;
      // If the scheme cannot be read, the host is not asked for and its pointer stays null; the
      // lines below and curl_free accept that. Both strings belong to the caller and must be
      // freed.
      read.parsed = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK;
      read.scheme = scheme ? scheme : "";
      read.host = host ? host : "";
      curl_free(scheme);
      curl_free(host);
    }
    curl_url_cleanup(u);
    return read;
  };
  struct Case {
    std::string address, host;  // host: as libcurl gives it, for a taken address
  };
  // libcurl guesses some schemes from the first label of the host: "ftp.example.com" is read as
  // ftp, but "ftpserver.example.com" and a bare "ftp" as http. The rows with an empty host are
  // those that must not end up as http or https.
  const Case cases[] = {
      {"https://api.example.com/v1", "api.example.com"},
      {"HTTPS://Api.Example.com", "Api.Example.com"},
      {"http://user:pw@stt.local:8080/proxy", "stt.local"},
      {"http://[::1]:9000", "[::1]"},
      {"https:/api.example.com", "api.example.com"},
      {"https:///api.example.com", "api.example.com"},
      {"127.0.0.1:18611", "127.0.0.1"},
      {"api.example.com", "api.example.com"},
      {"localhost:8080/v1", "localhost"},
      {"ftpserver.example.com", "ftpserver.example.com"},
      {"ftp", "ftp"},
      {"ftp://files.example.com", ""},
      {"sftp://files.example.com", ""},
      {"file:///etc", ""},
      {"ftp.example.com", ""},
      {"DICT.example.com", ""},
      {"ldap.example.com:389", ""},
      {"imap.example.com", ""},
      {"smtp.example.com", ""},
      {"user@pop3.example.com", ""},
      {"localhost:", ""},
      {"localhost:80a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Status taken = check_api_base(c.address);
    // The path is appended as in a real request because it can change the reading: after
    // "localhost:" the next character is then a slash and not the end of the string.
    Read read = curl_reads(api_base_of(c.address) + "/v1/audio/transcriptions");
    const bool spoken = read.parsed && (read.scheme == "http" || read.scheme == "https");
    if (taken) {
      EXPECT_TRUE(spoken) << read.scheme;
      EXPECT_EQ(read.host, c.host);
    } else if (taken.error().message == kCloudAddressNoScheme) {
      // A missing scheme may still be read as http, and then the host must match. It must not turn
      // into https, which the user never wrote.
      EXPECT_NE(read.scheme, "https");
      if (spoken) EXPECT_EQ(read.host, c.host);
    } else {
      EXPECT_EQ(taken.error().message, kCloudAddressScheme);
      EXPECT_FALSE(spoken) << read.scheme << " " << read.host;
    }
  }
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

ScriptedReply redirect_to(const std::string& location) {
  return {.status = 307, .body = "", .content_type = "text/plain", .drop = false,
          .headers = {{"Location", location}}};
}

// A redirect would carry the recording to wherever the server points: it is
// never followed, and the second server gets nothing.
TEST(CloudStt, RedirectsAreNotFollowed) {
  ScriptHttpServer elsewhere;
  // The last colon is the one before the port; the first belongs to "http:".
  const std::string port = elsewhere.base_url().substr(elsewhere.base_url().rfind(':'));
  struct Case {
    int status;
    std::string location;
  };
  const Case cases[] = {
      {307, "http://localhost" + port + "/v1/audio/transcriptions"},      // another host
      {308, elsewhere.base_url() + "/v1/audio/transcriptions"},           // another port
      {302, "https://127.0.0.1" + port + "/v1/audio/transcriptions"},     // another scheme
      {301, "/v1/other"},                                                 // same origin
      {303, elsewhere.base_url() + "/v1/audio/transcriptions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
    Fixture f;
    // The helper's 307 is only a default; each row puts in its own status.
    ScriptedReply r = redirect_to(c.location);
    r.status = c.status;
    f.server.push(r);
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().chain(), "cloud STT HTTP request failed: redirect refused (HTTP " +
                                     std::to_string(c.status) + ")");
    // This count covers the same-origin row: following "/v1/other" would come back to this server
    // as a second request, which the check on the other server could not notice.
    EXPECT_EQ(f.server.requests().size(), 1u);
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(CloudStt, RedirectToAnotherProtocolIsRefused) {
  // No server stands behind these targets, so the proof is the failed call and the single request.
  for (std::string target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"}) {
    SCOPED_TRACE(target);
    Fixture f;
    f.server.push(redirect_to(target));
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().outermost(), "cloud STT HTTP request failed");
    EXPECT_EQ(f.server.requests().size(), 1u);
  }
}

// A service that echoes what it was sent puts the Authorization header into
// its error body; a hostile one adds forged log lines and megabytes.
TEST(CloudStt, EchoedTokenForgedLinesAndHugeBodiesStayOutOfTheLog) {
  // The handler runs on the server's side while the test thread waits in the call, so the values
  // it reads are atomic. They are declared before the server because it refers to them.
  std::atomic<int> status{403};
  std::atomic<std::size_t> padding{0};
  test::TestHttpServer echo([&](const test::HttpRequest& req, test::HttpConnection& c) {
    std::string body = "you sent: " + req.header("Authorization") +
                       "\n2026-12-17T08:00:00.000000Z ERROR orlisk_lib: forged\x1b[31m";
    body += std::string(padding.load(), 'x');
    c.respond(status, body, {"Content-Type: text/plain"});
  });
  struct Case {
    int status;
    std::size_t padding;
  };
  // 6u << 20 is 6291456 bytes, below the 8388608 byte cap on answers. The large body is therefore
  // read in full and reported by its status, and the length limit further down has to come from
  // shortening the message.
  const Case cases[] = {{403, 0}, {429, 0}, {500, 0}, {500, 6u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " +" + std::to_string(c.padding));
    status = c.status;
    padding = c.padding;
    test::LogCapture logs;
    Fixture f(LanguageHint::Ru, echo.url(""));
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_FALSE(t);
    const std::string shown = t.error().chain();
    EXPECT_EQ(shown.find(kToken), std::string::npos) << shown;
    // The token is masked but the server's line break is still in the error. It is the log that
    // must not let it start a new line, as checked below.
    EXPECT_TRUE(shown.starts_with("cloud HTTP " + std::to_string(c.status) +
                                  ": you sent: Bearer ***\n2026"))
        << shown;
    EXPECT_LT(shown.size(), 600u);
    const auto lines = logs.lines();
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
      EXPECT_EQ(line.find("\n2026"), std::string::npos) << line;  // no forged line
      EXPECT_LT(line.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// "cloud STT HTTP request failed" alone does not say why.
TEST(CloudStt, AFailedRequestLogsItsReason) {
  // Accepts the request and then holds the connection without answering, so only the client's
  // timeout can end the call.
  test::TestHttpServer stall(
      [](const test::HttpRequest&, test::HttpConnection& c) { c.wait_for_stop(); });
  setenv(kTokenVar, kToken, 1);
  CloudClientOptions opts;
  opts.token = private_source();
  // The fixture offers no way to set a timeout, so this test builds its own client. The limit is
  // short to keep the test quick.
  opts.timeout = milliseconds(300);
  CloudStt cloud(LanguageHint::Ru, stall.url(""), "whisper-1", opts);
  test::LogCapture logs;
  auto t = cloud.transcribe_cloud(kSamples);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().outermost(), "cloud STT HTTP request failed");
  auto failed = logs.matching("cloud STT request failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("cloud STT HTTP request failed: Timeout was reached"), std::string::npos)
      << failed[0];
}

// Escape sequences and other control characters in an answer would act as
// keystrokes in the user's window.
TEST(CloudStt, ControlCharactersAreRemovedFromTheText) {
  Fixture f;
  // Escape, bell, zero, U+0003 and U+009B vanish without a gap, so "[31m" stays behind as ordinary
  // text. The zero must not end the string early. Tab and line feed survive as white space and
  // become the spaces around "g"; the final carriage return is trimmed.
  f.server.push({200, R"({"text":"a\u001b[31mb\u0007c\u0000d\u0003e\u009bf\tg\nh\r"})"});
  auto t = f.cloud->transcribe_cloud(kSamples);
  ASSERT_TRUE(t) << t.error().chain();
  // (The artefact filter then joins the words with single spaces.)
  EXPECT_EQ(t->text, "a[31mbcdef g h");
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

// A service answered 200 with a gzip body of 4 MB that unpacks to 4 GiB;
// the client kept every byte until the kernel killed the program. Answers
// are counted after decoding and refused past the cap, whether the length
// was announced or not, and whatever the status.
TEST(CloudStt, GzipBombAnswerIsRefusedPastTheCap) {
  const test::GzipBomb bomb;
  ASSERT_LT(bomb.wire_size(), kCloudAnswerCap);  // the wire size alone says nothing
  struct Case {
    const char* name;
    int status;
    bool with_length;
  };
  const Case cases[] = {
      {"200 with length", 200, true}, {"200 until close", 200, false}, {"500 until close", 500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The client stops reading at the cap, so whether the whole body could be written does not
    // matter.
    test::TestHttpServer server([&](const test::HttpRequest&, test::HttpConnection& conn) {
      (void)bomb.answer(conn, c.status, c.with_length);
    });
    test::LogCapture logs;
    Fixture f(LanguageHint::Ru, server.url(""));
    auto t = f.cloud->transcribe_cloud(kSamples);
    ASSERT_FALSE(t);
    // The size error wins over the status: the 500 row expects the same kind and text as the 200
    // rows.
    EXPECT_EQ(t.error().kind, net::kHttpTooLarge);
    EXPECT_EQ(t.error().chain(), "cloud STT HTTP request failed: answer larger than 8388608 bytes");
    EXPECT_EQ(server.requests().size(), 1u);  // not retried
    EXPECT_EQ(logs.matching("answer larger than 8388608 bytes").size(), 1u);
  }
}

// The cap is on the decoded body, so a plain body past it fails the same
// way, and a compressed answer within it is read as before.
TEST(CloudStt, AnswerCapCountsDecodedBytes) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> headers;
    bool ok;
  };
  const std::string text = R"({"text":"Привет мир"})";
  // Valid JSON with a usable text, 21 bytes over the cap: 19 before the padding and 2 after.
  // Nothing but the size can make it fail. Compressed, it is far smaller than the cap, which shows
  // that decoded bytes are counted.
  const std::string padded = R"({"text":"a","pad":")" + std::string(kCloudAnswerCap, 'x') + "\"}";
  const Case cases[] = {
      {"gzip within the cap", test::gzip(text), {"Content-Encoding: gzip"}, true},
      {"plain past the cap", padded, {}, false},
      {"gzip past the cap", test::gzip(padded), {"Content-Encoding: gzip"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestHttpServer server([&](const test::HttpRequest&, test::HttpConnection& conn) {
      std::vector<std::string> headers = c.headers;
      headers.push_back("Content-Type: application/json");
      conn.respond(200, c.body, headers);
    });
    Fixture f(LanguageHint::Ru, server.url(""));
    auto t = f.cloud->transcribe_cloud(kSamples);
    if (c.ok) {
      ASSERT_TRUE(t) << t.error().chain();
      EXPECT_EQ(t->text, "Привет мир");
    } else {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().chain(), "cloud STT HTTP request failed: answer larger than 8388608 bytes");
    }
  }
}

}  // namespace
}  // namespace orlisk
