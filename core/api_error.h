// Error codes in the answer bodies of the cloud services.
//
// A refused transcription or chat-completion request usually carries a short
// machine-readable code in its JSON body, either as {"error":{"code":"..."}}
// or as a top-level {"reason":"..."}. This module only extracts that code;
// what a code means is decided by the clients that call it.
//
//   if (auto code = api_error_code(body); code && *code == "quota_exceeded") ...
//
// Thread rule: pure function, safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

// The error code of an HTTP answer body: the string `error.code`, else the
// string top-level `reason`, returned exactly as written. Nothing when the
// body is not one complete JSON value or holds neither as a JSON string.
std::optional<std::string> api_error_code(std::string_view body);

}  // namespace orlisk
