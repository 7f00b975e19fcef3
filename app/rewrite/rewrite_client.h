// The rewrite client: asks a large language model to clean a dictated
// text with minimal edits, in the style of the foreground application's
// profile. Every failure falls back to the dictated text.
//
// Protocol: POST <base>/v1/chat/completions, JSON body (compact, keys in
// this order) {"model":M,"messages":[{"role":"system","content":PROMPT},
// {"role":"user","content":TEXT}],"temperature":0.2}, with "temperature"
// left out for models whose name begins with "gpt-5"; header
// "Authorization: Bearer <token>". The answer is
// {"choices":[{"message":{"role":..,"content":..}}]}; the first choice's
// content, trimmed, is accepted when it is not empty and has at most twice
// as many characters as the dictated text. A concurrency refusal is retried
// after 150 and 300 ms; every other failure ends the request.
//
//   RewriteClient rw([router] { return router->cloud().base_url(); });
//   std::string out = rw.maybe_rewrite(text, profile.rewrite_style, enabled,
//                                      strict_offline, min_words, model);
//
// The base address is read before each rewrite from where the program
// keeps it now (the transcription client's, which the settings commands
// replace): a rewrite goes where recognition goes, never to an address the
// settings no longer hold.
//
// Thread rule: immutable after construction; any thread, as long as the
// address source may be called from any thread. A request blocks the caller
// for up to three attempts of 15 s each plus the waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/cloud/cloud_options.h"
#include "app/net/http_post.h"
#include "core/error.h"
#include "core/profiles.h"

namespace orlisk {

// The most a rewrite answer may hold, decoded: an accepted answer has at
// most twice the characters of a dictated text, which is some kilobytes.
inline constexpr std::size_t kRewriteAnswerCap = 2u << 20;

// How long one rewrite request may take, the whole exchange.
inline constexpr std::chrono::milliseconds kRewriteTimeout{15000};

class RewriteClient {
 public:
  // Gives the service's base address as the settings hold it now; none: no
  // service configured.
  using BaseAddress = std::function<std::optional<std::string>()>;

  // `base_address` is asked before every rewrite. Never fails.
  explicit RewriteClient(BaseAddress base_address, CloudClientOptions options = {});

  // The text to insert: the rewrite when one was asked for and accepted,
  // else `text` unchanged. Asks nothing when `enabled` is false, in strict
  // offline mode, for style verbatim, for fewer than `min_words` words, or
  // without a base address and token. Never fails.
  std::string maybe_rewrite(std::string_view text, RewriteStyle style, bool enabled,
                            bool strict_offline, std::uint16_t min_words,
                            std::string_view model) const;

 private:
  // One rewrite request (with its retries) to `base`. Verbatim returns
  // `text` without a request. Fails with the credential errors, "LLM HTTP
  // request failed" (cause: the transport's reason, or "answer larger than
  // N bytes"), a CloudError or "cloud HTTP ...", "failed to parse LLM
  // response", or a validate_rewrite error.
  Result<std::string> request_rewrite(const std::optional<std::string>& base,
                                      std::string_view text, RewriteStyle style,
                                      std::string_view model) const;
  Result<std::string> attempt(const std::string& url, const std::string& body,
                              const std::string& token) const;

  const BaseAddress base_address_;
  const CloudClientOptions options_;
  const net::HttpPoster http_;
};

// Accepts an answer: fails with "empty LLM response" when it is blank and
// "LLM response too long" when it has more than twice as many characters
// (Unicode scalar values) as the dictated text.
Status validate_rewrite(std::string_view dictated, std::string_view answer);

// The request body for a model, system prompt and dictated text.
std::string chat_request_body(std::string_view model, std::string_view system_prompt,
                              std::string_view text);

}  // namespace orlisk
