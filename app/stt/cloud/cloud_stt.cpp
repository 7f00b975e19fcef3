/*
 * Sends recorded samples to a cloud transcription endpoint and returns the filtered text.
 * transcribe_cloud encodes the audio once, takes copies of the model, vocabulary and address, then
 * calls attempt until it succeeds or cloud_retry_step allows no further try. Each setting that can
 * change has its own mutex, held only for a copy or a swap, so a setter does not wait for an
 * upload, and a change reaches the next transcription rather than one whose copies are already
 * taken.
 */
#include "app/stt/cloud/cloud_stt.h"

#include <vector>

#include "app/cloud/cloud_answers.h"
#include "app/cloud/cloud_error.h"
#include "app/cloud/cloud_retry.h"
#include "app/log/log.h"
#include "app/stt/cloud/cloud_form.h"
#include "core/transcript_filter.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::stt::cloud";
constexpr std::string_view kPath = "/v1/audio/transcriptions";

// User-visible texts of this module.
constexpr std::string_view kFormFailed = "failed to build multipart audio part";
constexpr std::string_view kHttpFailed = "cloud STT HTTP request failed";
constexpr std::string_view kParseFailed = "failed to parse cloud STT response";

}  // namespace

// Members are initialised in the order the class declares them: http_ reads options_, so options_
// must come before it there.
CloudStt::CloudStt(LanguageHint language, std::optional<std::string> api_base_url,
                   std::string cloud_model, CloudClientOptions options)
    : language_(language),
      options_(std::move(options)),
      http_(options_.timeout.value_or(kCloudSttTimeout),
            options_.max_answer_bytes.value_or(kCloudAnswerCap)),
      base_url_(std::move(api_base_url)),
      model_(std::move(cloud_model)) {}

void CloudStt::set_cloud_endpoint(std::optional<std::string> api_base_url) {
  std::lock_guard lock(base_mu_);
  base_url_ = std::move(api_base_url);
}

void CloudStt::set_model(std::string cloud_model) {
  std::lock_guard lock(model_mu_);
  model_ = std::move(cloud_model);
}

void CloudStt::set_cloud_prompt(std::string prompt) {
  std::lock_guard lock(prompt_mu_);
  prompt_ = std::move(prompt);
}

std::optional<std::string> CloudStt::base_url() const {
  std::lock_guard lock(base_mu_);
  return base_url_;
}

bool CloudStt::has_personal_credentials() const {
  // The qualifier is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  return orlisk::has_personal_credentials(base_url(), options_.token);
}

Result<Transcript> CloudStt::transcribe_cloud(std::span<const std::int16_t> samples) const {
  // No samples is a success with empty text, returned before credentials are looked up, so it does
  // not depend on them.
  if (samples.empty()) return Transcript{{}, std::nullopt, TranscriptSource::Cloud};
  auto wav = encode_wav(samples);
  if (!wav) return fail(std::move(wav).error());
  std::string model;
  {
    std::lock_guard lock(model_mu_);
    model = model_;
  }
  std::optional<std::string> lang = cloud_language(language_);
  std::string vocabulary;
  {
    std::lock_guard lock(prompt_mu_);
    vocabulary = prompt_;
  }
  std::optional<std::string> prompt = cloud_prompt(language_, vocabulary);
  // Resolved once, so every retry goes to the same address with the same token even if the
  // endpoint is changed meanwhile.
  auto creds = request_credentials(base_url(), options_.token);
  if (!creds) return fail(std::move(creds).error());

  // Attempts count from 0, and the loop has no limit of its own: it ends on success or when
  // cloud_retry_step returns nothing.
  for (int attempt_no = 0;; ++attempt_no) {
    auto r = attempt(*creds, *wav, model, lang, prompt);
    if (r) return r;
    if (auto step = cloud_retry_step(r.error(), attempt_no, RetryUploads::kYes)) {
      if (step->kind == CloudError::UploadRejected) {
        log::warn(kTarget, "cloud rejected audio upload; retrying", {log::num("attempt", attempt_no)});
      }
      wait_before_retry(options_.test_sleep, step->wait);
      continue;
    }
    // The whole chain: "cloud STT HTTP request failed" alone hides why.
    log::warn(kTarget, "cloud STT request failed",
              {log::num("attempt", attempt_no), log::display("error", r.error().chain())});
    return r;
  }
}

Result<Transcript> CloudStt::attempt(const Credentials& creds, const std::string& wav,
                                     const std::string& model,
                                     const std::optional<std::string>& lang,
                                     const std::optional<std::string>& prompt) const {
  const std::string url = creds.base + std::string(kPath);
  std::vector<net::FormField> fields;
  fields.push_back({"file", wav, "audio.wav", "audio/wav"});
  fields.push_back({"model", model, std::nullopt, std::nullopt});
  if (lang) fields.push_back({"language", *lang, std::nullopt, std::nullopt});
  if (prompt) fields.push_back({"prompt", *prompt, std::nullopt, std::nullopt});
  log::debug(kTarget, "sending cloud STT request", {log::display("url", url)});
  const std::string auth[] = {"Authorization: Bearer " + creds.token};
  auto answer = http_.post_form(url, fields, auth);
  if (!answer) {
    // The token is masked before any context is added, because transcribe_cloud logs the whole
    // error chain.
    Error e = mask_error_secrets(std::move(answer).error(), creds.token);
    if (e.kind == net::kHttpFormPart) return fail(with_context(std::move(e), std::string(kFormFailed)));
    return fail(with_context(std::move(e), std::string(kHttpFailed)));
  }
  // An answer outside 200 to 299, such as 401 or 503, becomes an error here and goes through the
  // same retry decision as a failed request.
  if (answer->status < 200 || answer->status > 299) {
    return fail(cloud_refusal(answer->status, answer->body, creds.token));
  }
  auto text = parse_transcription_answer(answer->body);
  if (!text) return fail(with_context(std::move(text).error(), std::string(kParseFailed)));
  // lang is the language asked for, not one detected from the answer: with the auto hint it is
  // empty.
  return Transcript{filter_transcript(unicode::trim(*text)), lang, TranscriptSource::Cloud};
}

}  // namespace orlisk
