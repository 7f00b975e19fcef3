// The cloud transcription client: sends one recording (or one streamed
// segment) to an OpenAI-compatible service and returns the recognised text.
//
// Protocol: POST <base>/v1/audio/transcriptions, multipart/form-data with
// the parts "file" (audio.wav, audio/wav), "model", then "language" and
// "prompt" when there are any; header "Authorization: Bearer <token>". A
// 2xx answer is {"text": "..."} (other members ignored). A refusal is
// sorted by classify_cloud_error; an upload refusal and a concurrency
// refusal are retried as cloud_retry.h says, everything else is returned at
// once.
//
//   auto cloud = std::make_shared<CloudStt>(LanguageHint::Ru, base, "whisper-1");
//   cloud->set_cloud_prompt("Kubernetes, gRPC");
//   Result<Transcript> t = cloud->transcribe_cloud(samples);
//
// Thread rule: any thread, several at once (streaming sends up to ten
// segments together). base_url, model and prompt each have their own mutex,
// held only to copy or replace the value; nothing is held during a request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "app/cloud/cloud_options.h"
#include "app/net/http_post.h"
#include "app/stt/transcript.h"
#include "core/config.h"
#include "core/error.h"

namespace orlisk {

// The most a transcription answer may hold, decoded. The text of the
// longest recording the service accepts (about 819 s) is some tens of
// kilobytes; services that add segments and word timings stay far below.
inline constexpr std::size_t kCloudAnswerCap = 8u << 20;

// How long one transcription request may take, the whole exchange.
inline constexpr std::chrono::milliseconds kCloudSttTimeout{60000};

class CloudStt {
 public:
  // The language hint is fixed for the client's life. Never fails.
  CloudStt(LanguageHint language, std::optional<std::string> api_base_url,
           std::string cloud_model, CloudClientOptions options = {});

  // Replaces the API base address (none: no cloud configured).
  void set_cloud_endpoint(std::optional<std::string> api_base_url);
  // Replaces the model name sent with each request.
  void set_model(std::string cloud_model);
  // Replaces the topic vocabulary sent as the prompt.
  void set_cloud_prompt(std::string prompt);

  // The current base address, as configured.
  std::optional<std::string> base_url() const;
  // Whether a request could be made now: usable base and a token present.
  bool has_personal_credentials() const;

  // Recognises 16 kHz mono samples. No samples: an empty transcript without
  // a request. Fails with the size message, the credential errors, "failed
  // to build multipart audio part", "cloud STT HTTP request failed" (cause:
  // the transport's reason, or "answer larger than N bytes"), a CloudError or "cloud HTTP <status>: <body>",
  // or "failed to parse cloud STT response".
  Result<Transcript> transcribe_cloud(std::span<const std::int16_t> samples) const;

 private:
  Result<Transcript> attempt(const Credentials& creds, const std::string& wav,
                             const std::string& model, const std::optional<std::string>& lang,
                             const std::optional<std::string>& prompt) const;

  // Constant after construction.
  const LanguageHint language_;
  const CloudClientOptions options_;
  const net::HttpPoster http_;

  mutable std::mutex base_mu_;
  std::optional<std::string> base_url_;  // guarded by base_mu_
  mutable std::mutex model_mu_;
  std::string model_;  // guarded by model_mu_
  mutable std::mutex prompt_mu_;
  std::string prompt_;  // guarded by prompt_mu_
};

}  // namespace orlisk
