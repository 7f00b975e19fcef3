/*
 * Asks a chat service to clean up dictated text and returns either the accepted answer or the text
 * as it came in. maybe_rewrite checks settings, word count and credentials, then calls
 * request_rewrite, which builds one URL and body and sends them through attempt until an answer
 * arrives or no retry is granted. validate_rewrite then judges the content. Errors travel as
 * values up to maybe_rewrite, which logs them and goes no further.
 */
#include "app/rewrite/rewrite_client.h"

#include <nlohmann/json.hpp>

#include "app/cloud/cloud_answers.h"
#include "app/cloud/cloud_error.h"
#include "app/cloud/cloud_retry.h"
#include "app/log/log.h"
#include "app/rewrite/rewrite_prompts.h"
#include "core/control_chars.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::rewrite";
constexpr std::string_view kPath = "/v1/chat/completions";

// User-visible texts of this module.
constexpr std::string_view kHttpFailed = "LLM HTTP request failed";
constexpr std::string_view kParseFailed = "failed to parse LLM response";
constexpr std::string_view kEmpty = "empty LLM response";
constexpr std::string_view kTooLong = "LLM response too long";

}  // namespace

// ordered_json keeps insertion order, so the order of the assignments is the order of the keys
// sent. Each inner list becomes an object because its elements are pairs that begin with a string.
std::string chat_request_body(std::string_view model, std::string_view system_prompt,
                              std::string_view text) {
  nlohmann::ordered_json body;
  body["model"] = model;
  body["messages"] = nlohmann::ordered_json::array(
      {nlohmann::ordered_json{{"role", "system"}, {"content", system_prompt}},
       nlohmann::ordered_json{{"role", "user"}, {"content", text}}});
  if (!model.starts_with("gpt-5")) body["temperature"] = 0.2;
  // Compact, with non-ASCII text left unescaped. The replace handler turns invalid UTF-8 into
  // U+FFFD; the default handler would throw, and the callers here catch nothing.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Lengths are in scalars, not bytes, and include blanks around the answer: for 10 dictated
// characters an answer of 20 passes and one of 21 fails.
Status validate_rewrite(std::string_view dictated, std::string_view answer) {
  if (unicode::trim(answer).empty()) return fail(std::string(kEmpty));
  if (unicode::count_scalars(answer) > 2 * unicode::count_scalars(dictated)) {
    return fail(std::string(kTooLong));
  }
  return {};
}

// http_ reads the member options_ because the parameter has been moved from by then. This relies
// on options_ being declared before http_: members are initialised in declaration order.
RewriteClient::RewriteClient(BaseAddress base_address, CloudClientOptions options)
    : base_address_(std::move(base_address)),
      options_(std::move(options)),
      http_(options_.timeout.value_or(kRewriteTimeout),
            options_.max_answer_bytes.value_or(kRewriteAnswerCap)) {}

std::string RewriteClient::maybe_rewrite(std::string_view text, RewriteStyle style, bool enabled,
                                         bool strict_offline, std::uint16_t min_words,
                                         std::string_view model) const {
  if (!enabled || strict_offline || style == RewriteStyle::Verbatim) return std::string(text);
  // The limit itself qualifies: with min_words 5, four words come back unchanged and five are
  // sent.
  if (unicode::split_whitespace(text).size() < min_words) return std::string(text);
  // One reading of the address serves the check and the request.
  const std::optional<std::string> base = base_address_();
  if (!has_personal_credentials(base, options_.token)) return std::string(text);
  auto r = request_rewrite(base, text, style, model);
  if (r) return std::move(*r);
  log::warn(kTarget, "LLM rewrite failed; using original text",
            {log::display("error", r.error().outermost())});
  return std::string(text);
}

Result<std::string> RewriteClient::request_rewrite(const std::optional<std::string>& base,
                                                   std::string_view text, RewriteStyle style,
                                                   std::string_view model) const {
  // The choice below knows only business and casual, so verbatim would otherwise go out with the
  // casual prompt.
  if (style == RewriteStyle::Verbatim) return std::string(text);
  const std::string_view prompt =
      style == RewriteStyle::Business ? kBusinessRewritePrompt : kCasualRewritePrompt;
  auto creds = request_credentials(base, options_.token);
  if (!creds) return fail(std::move(creds).error());
  const std::string url = creds->base + std::string(kPath);
  const std::string body = chat_request_body(model, prompt, text);

  // The loop sets no limit of its own: it ends when cloud_retry_step, given the count from 0,
  // grants no further step.
  for (int attempt_no = 0;; ++attempt_no) {
    auto answer = attempt(url, body, creds->token);
    if (!answer) {
      // An upload is the transcription client's; here only a concurrency
      // refusal is tried again.
      if (auto step = cloud_retry_step(answer.error(), attempt_no, RetryUploads::kNo)) {
        wait_before_retry(options_.test_sleep, step->wait);
        continue;
      }
      log::warn(kTarget, "LLM rewrite failed",
                {log::display("error", answer.error().chain()), log::num("attempt", attempt_no)});
      return answer;
    }
    // A rejected answer ends the request; it is not asked for again.
    if (auto ok = validate_rewrite(text, *answer); !ok) {
      log::warn(kTarget, "LLM response rejected",
                {log::display("error", ok.error().outermost()), log::num("attempt", attempt_no)});
      return fail(std::move(ok).error());
    }
    return answer;
  }
}

Result<std::string> RewriteClient::attempt(const std::string& url, const std::string& body,
                                           const std::string& token) const {
  const std::string auth[] = {"Authorization: Bearer " + token};
  auto answer = http_.post_json(url, body, auth);
  // request_rewrite logs the whole error chain, so the token is masked before the error leaves
  // here.
  if (!answer) {
    return fail(with_context(mask_error_secrets(std::move(answer).error(), token),
                             std::string(kHttpFailed)));
  }
  if (answer->status < 200 || answer->status > 299) {
    return fail(cloud_refusal(answer->status, answer->body, token));
  }
  auto content = parse_chat_answer(answer->body);
  if (!content) return fail(with_context(std::move(content).error(), std::string(kParseFailed)));
  // The answer is typed into the user's window: no escape sequences there.
  return strip_control_characters(*content);
}

}  // namespace orlisk
