// Reading the successful answers of the cloud services: the transcription
// text of /v1/audio/transcriptions and the first choice's content of
// /v1/chat/completions. Refusals are read by cloud_error.h.
//
//   auto text = parse_transcription_answer(R"({"text":"Привет"})");  // "Привет"
//   auto reply = parse_chat_answer(body);   // trimmed; "" without a choice
//
// Thread rule: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

// The string `text` of a JSON object. Fails with "invalid JSON", "expected
// an object", "missing field `text`" or "`text` is not a string".
Result<std::string> parse_transcription_answer(std::string_view body);

// The first choice's message content, trimmed; "" when `choices` is empty.
// Every member on the way is required in every choice (an object
// `message` with string `role` and `content`); fails naming what is
// missing or of the wrong type.
Result<std::string> parse_chat_answer(std::string_view body);

}  // namespace orlisk
