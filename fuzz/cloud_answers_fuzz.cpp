// The cloud services' answers over arbitrary bytes: the transcription and
// chat answer readers, the error code reader and the refusal text. Besides
// not crashing it checks that the personal token never survives into a
// refusal text (wherever the body puts it), that the text stays short, and
// that recognised or rewritten text keeps no control character once
// stripped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/cloud/cloud_answers.h"
#include "app/cloud/cloud_error.h"
#include "core/api_error.h"
#include "core/control_chars.h"
#include "core/secret_mask.h"
#include "core/unicode.h"

namespace {

constexpr std::string_view kToken = "sk-fuzz-0123456789abcdef";

void check(bool ok) {
  if (!ok) std::abort();
}

void check_plain_text(const std::string& text) {
  const std::string clean = orlisk::strip_control_characters(text);
  for (std::size_t i = 0; i < clean.size();) {
    const auto d = orlisk::unicode::decode_at(clean, i);
    const bool control = (d.cp < 0x20 && d.cp != U'\n' && d.cp != U'\t') ||
                         (d.cp >= 0x7F && d.cp <= 0x9F);
    check(!control);
    i += d.len;
  }
  check(clean.size() <= text.size());
  if (orlisk::unicode::is_valid_utf8(text)) check(orlisk::unicode::is_valid_utf8(clean));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // First two bytes: the status; third: where the token goes into the body.
  const long status = 100 + (data[0] | (data[1] << 8)) % 500;
  std::string body(reinterpret_cast<const char*>(data + 3), size - 3);

  if (auto text = orlisk::parse_transcription_answer(body)) check_plain_text(*text);
  if (auto reply = orlisk::parse_chat_answer(body)) check_plain_text(*reply);
  (void)orlisk::api_error_code(body);

  std::string echoed = body;
  echoed.insert(std::min<std::size_t>(data[2] * 4u, echoed.size()), std::string(kToken));
  for (const std::string* b : {&body, &echoed}) {
    orlisk::Error e = orlisk::cloud_refusal(status, *b, kToken);
    check(e.message.find(kToken) == std::string::npos);
    check(e.message.size() <= orlisk::kQuotedBodyBytes + 64);
    // (The token may have been put inside a character of the body.)
    if (orlisk::unicode::is_valid_utf8(*b)) check(orlisk::unicode::is_valid_utf8(e.message));
  }
  return 0;
}
